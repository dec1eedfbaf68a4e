#ifndef GPLAN_WATERING_H
#define GPLAN_WATERING_H

#include "bed.h"

/* Drip lines deliver about 4 litres per square metre per 10 minutes. */
#define DRIP_LITRES_PER_M2_PER_MINUTE 0.4

/* Litres a bed needs in a week, less the rain that reaches it. */
double bed_water_need(const struct bed *bed, int week, double rain_mm);

/* Minutes per watering for a zone watered `days_per_week` times a week. */
int zone_minutes(const struct bed *beds, int n_beds, int zone, int week,
                 double rain_mm, int days_per_week);

#endif
