/*
 * Holds the built-in plant table and looks plants up by index or by name, ignoring case. Each row
 * follows struct plant's field order: name, sowing window, plant-out week (0 when sown in place),
 * weeks from sowing to harvest, spacing in centimetres, water need and frost tenderness.
 */
#include "plants.h"

#include <strings.h>

/* The plants we grow most often. The full list lives in data/plants.csv and is
   turned into this table by tools/import_plants.py. */
static const struct plant plants[] = {
    {"tomato",        10, 14, 20, 18, 50, WATER_HIGH,   1},
    {"cherry tomato", 10, 15, 20, 16, 45, WATER_HIGH,   1},
    {"courgette",     15, 19, 21, 10, 90, WATER_HIGH,   1},
    {"runner bean",   17, 24,  0, 12, 20, WATER_MEDIUM, 1},
    {"broad bean",     8, 14,  0, 16, 20, WATER_MEDIUM, 0},
    {"pea",           11, 22,  0, 12, 10, WATER_MEDIUM, 0},
    {"lettuce",       10, 32,  0,  8, 25, WATER_MEDIUM, 0},
    {"radish",        12, 36,  0,  4,  5, WATER_MEDIUM, 0},
    {"carrot",        14, 26,  0, 14,  5, WATER_LOW,    0},
    {"beetroot",      14, 28,  0, 12, 10, WATER_LOW,    0},
    {"leek",          10, 16, 24, 30, 15, WATER_LOW,    0},
    {"garlic",        42, 48,  0, 34, 15, WATER_LOW,    0},
    {"potato",        13, 18,  0, 16, 35, WATER_MEDIUM, 0},
    {"sweetcorn",     16, 20, 22, 14, 35, WATER_MEDIUM, 1},
    {"pumpkin",       16, 20, 22, 20, 150, WATER_HIGH,  1},
    {"basil",         14, 22, 22,  8, 20, WATER_MEDIUM, 1},
};

int plant_count(void) { return (int)(sizeof plants / sizeof plants[0]); }

const struct plant *plant_at(int index)
{
    /* An index out of range gives a null pointer, not a plant. */
    return index >= 0 && index < plant_count() ? &plants[index] : 0;
}

const struct plant *plant_find(const char *name)
{
    /* A linear scan where the first match wins, so "Tomato" finds "tomato". Null is returned when
       no name matches. */
    for (int i = 0; i < plant_count(); i++)
        if (strcasecmp(plants[i].name, name) == 0)
            return &plants[i];
    return 0;
}
