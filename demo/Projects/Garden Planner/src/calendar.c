/*
 * Week arithmetic on a 52-week year: turns dates into weeks 1..52, adds weeks with wrap-around,
 * and tests windows that may cross the new year.
 */
#include "calendar.h"

static int is_leap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int week_of_year(int year, int month, int day)
{
    static const int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    int yday;

    if (month < 1 || month > 12 || day < 1 || day > 31)
        return 0;
    yday = before[month - 1] + day - 1;
    if (month > 2 && is_leap(year))
        yday++;
    /* On 31 December of a non-leap year, yday 364 gives week 53, which is folded into 52. */
    int week = yday / 7 + 1;
    return week > 52 ? 52 : week;
}

int week_add(int week, int weeks)
{
    /* Weeks are shifted to 0..51 before the modulo. C's % can be negative: week 2 minus 4 gives
       -3, plus 52 is 49, so 50 is returned. */
    int w = (week - 1 + weeks) % 52;
    if (w < 0)
        w += 52;
    return w + 1;
}

/* A window may wrap over the new year (garlic: week 42 to week 4). */
int week_in_window(int week, int from, int to)
{
    if (from <= to)
        return week >= from && week <= to;
    return week >= from || week <= to;
}
