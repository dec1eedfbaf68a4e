#ifndef GPLAN_BED_H
#define GPLAN_BED_H

#include "plants.h"

#define BED_MAX_PLANTINGS 16

struct planting {
    const struct plant *plant;
    int sow_week;
    int count;
};

struct bed {
    char name[48];
    double width_m, length_m;
    int zone;                    /* irrigation zone, 0: none */
    int covered;                 /* greenhouse or polytunnel: no rain */
    struct planting plantings[BED_MAX_PLANTINGS];
    int n_plantings;
};

double bed_area(const struct bed *bed);
int bed_add(struct bed *bed, const char *plant_name, int sow_week, int count);
int bed_capacity(const struct bed *bed, const struct plant *plant);

/* Reads a garden file: "bed NAME W L ZONE [covered]" lines followed by
   "  PLANT WEEK COUNT" lines. Returns the number of beds read, -1 on error. */
int beds_load(const char *path, struct bed *beds, int max_beds);

#endif
