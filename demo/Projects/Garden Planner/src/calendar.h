#ifndef GPLAN_CALENDAR_H
#define GPLAN_CALENDAR_H

/* Weeks of the year run 1..52; week 53 is folded into week 52. */
int week_of_year(int year, int month, int day);
int week_add(int week, int weeks);
int week_in_window(int week, int from, int to);

/* Last frost and first frost for the coastal gardens we look after. */
#define LAST_FROST_WEEK 18
#define FIRST_FROST_WEEK 45

#endif
