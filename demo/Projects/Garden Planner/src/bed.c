/*
 * Computes a bed's area and how many plants of one spacing fit in it. Adds plantings with their
 * count capped to that fit, and loads beds from a garden text file. beds_load fills `beds` in file
 * order and hands each planting line to bed_add for the bed line read last.
 */
#include "bed.h"

#include <stdio.h>
#include <string.h>

double bed_area(const struct bed *bed) { return bed->width_m * bed->length_m; }

int bed_capacity(const struct bed *bed, const struct plant *plant)
{
    double spacing = plant->spacing_cm / 100.0;
    /* Only whole plants count, on a square grid. A 1.5 m by 3 m bed at 50 cm spacing takes 3
       across and 6 along, so 18. */
    int across = (int)(bed->width_m / spacing);
    int along = (int)(bed->length_m / spacing);
    return across * along;
}

int bed_add(struct bed *bed, const char *plant_name, int sow_week, int count)
{
    const struct plant *plant = plant_find(plant_name);
    if (!plant || bed->n_plantings == BED_MAX_PLANTINGS)
        return -1;
    /* A count of zero or less, or one above capacity, becomes the capacity. So "lettuce 20 0"
       fills the bed. */
    if (count <= 0 || count > bed_capacity(bed, plant))
        count = bed_capacity(bed, plant);
    bed->plantings[bed->n_plantings++] = (struct planting){plant, sow_week, count};
    return 0;
}

int beds_load(const char *path, struct bed *beds, int max_beds)
{
    FILE *f = fopen(path, "r");
    char line[256];
    /* `n` is the index of the current bed. While it is -1, planting lines are ignored, because no
       bed line has come yet. */
    int n = -1;

    if (!f)
        return -1;
    while (fgets(line, sizeof line, f)) {
        char name[48], flag[16] = "";
        double w, l;
        int zone, week, count;

        if (line[0] == '#' || line[0] == '\n')
            continue;
        /* The flag is optional, so four fields are enough. Only the word "covered" marks a bed
           covered. */
        if (sscanf(line, "bed %47s %lf %lf %d %15s", name, &w, &l, &zone, flag) >= 4) {
            if (++n == max_beds)
                break;
            memset(&beds[n], 0, sizeof beds[n]);
            strcpy(beds[n].name, name);
            beds[n].width_m = w;
            beds[n].length_m = l;
            beds[n].zone = zone;
            beds[n].covered = strcmp(flag, "covered") == 0;
        } else if (n >= 0 && sscanf(line, " %47[a-z ] %d %d", name, &week, &count) == 3) {
            size_t len = strlen(name);
            while (len > 0 && name[len - 1] == ' ')
                name[--len] = '\0';
            bed_add(&beds[n], name, week, count);
        }
    }
    fclose(f);
    return n + 1;
}
