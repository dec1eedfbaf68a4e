#ifndef GPLAN_PLANTS_H
#define GPLAN_PLANTS_H

/* Water need of a plant, in litres per square metre per week in dry weather. */
enum water_need { WATER_LOW = 10, WATER_MEDIUM = 20, WATER_HIGH = 30 };

struct plant {
    const char *name;
    int sow_from, sow_to;        /* weeks of the year, 1..52 */
    int plant_out_week;          /* 0: sown where it grows */
    int weeks_to_harvest;        /* from sowing */
    int spacing_cm;
    enum water_need water;
    int frost_tender;            /* must not go out before the last frost */
};

const struct plant *plant_find(const char *name);
int plant_count(void);
const struct plant *plant_at(int index);

#endif
