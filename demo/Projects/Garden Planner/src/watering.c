/*
 * Estimates each bed's weekly litres from the plantings growing that week, less rain. zone_minutes
 * then sums these over a zone's beds and turns the total into minutes of drip per watering, using
 * the zone's area and the drip rate.
 */
#include "watering.h"

#include <math.h>

double bed_water_need(const struct bed *bed, int week, double rain_mm)
{
    double area = bed_area(bed);
    double need = 0.0, planted = 0.0;

    for (int i = 0; i < bed->n_plantings; i++) {
        const struct planting *p = &bed->plantings[i];
        /* A planting needs water from its sowing week to its harvest week, both included. */
        if (week < p->sow_week || week > p->sow_week + p->plant->weeks_to_harvest)
            continue;
        /* `share` is the ground a planting takes: 40 lettuces at 25 cm take 40 × 0.0625 = 2.5 m². */
        double share = p->count * pow(p->plant->spacing_cm / 100.0, 2);
        need += share * p->plant->water;
        planted += share;
    }
    /* When plantings claim more ground than the bed has, the need is scaled down to the bed's
       area. */
    if (planted > area)
        need *= area / planted;
    /* One millimetre of rain is one litre per square metre. */
    if (!bed->covered)
        need -= rain_mm * area;
    return need > 0.0 ? need : 0.0;
}

int zone_minutes(const struct bed *beds, int n_beds, int zone, int week,
                 double rain_mm, int days_per_week)
{
    double litres = 0.0, area = 0.0;

    if (days_per_week <= 0)
        return 0;
    for (int i = 0; i < n_beds; i++) {
        if (beds[i].zone != zone)
            continue;
        litres += bed_water_need(&beds[i], week, rain_mm);
        area += bed_area(&beds[i]);
    }
    if (area == 0.0)
        return 0;
    double per_day = litres / days_per_week;
    /* For example, 84 litres a week over 3 m² on 7 days is 12 litres a day, divided by 1.2 litres
       a minute, so 10 minutes. ceil rounds any part minute up. */
    return (int)ceil(per_day / (area * DRIP_LITRES_PER_M2_PER_MINUTE));
}
