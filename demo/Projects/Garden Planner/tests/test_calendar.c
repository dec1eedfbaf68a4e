/*
 * Checks week_of_year, week_add and week_in_window against fixed cases, including the leap-day
 * shift, month rejection and the wrap over the new year. Each failed CHECK prints its file, line
 * and expression and is counted, and the exit status is non-zero when any failed.
 */
#include <stdio.h>

#include "calendar.h"

static int failures;

/* The do/while(0) wrapper makes CHECK behave as a single statement, even after an unbraced if. */
#define CHECK(expr)                                                    \
    do {                                                               \
        if (!(expr)) {                                                 \
            printf("%s:%d: failed: %s\n", __FILE__, __LINE__, #expr);  \
            failures++;                                                \
        }                                                              \
    } while (0)

int main(void)
{
    CHECK(week_of_year(2023, 1, 1) == 1);
    CHECK(week_of_year(2023, 1, 8) == 2);
    CHECK(week_of_year(2023, 12, 31) == 52);
    /* For 1 March 2024, 59 days plus the leap day gives yday 60, and 60/7+1 is week 9. */
    CHECK(week_of_year(2024, 3, 1) == 9);   /* leap year */
    CHECK(week_of_year(2023, 13, 1) == 0);

    CHECK(week_add(50, 4) == 2);
    CHECK(week_add(2, -4) == 50);
    CHECK(week_add(10, 0) == 10);

    CHECK(week_in_window(20, 10, 30));
    CHECK(!week_in_window(31, 10, 30));
    CHECK(week_in_window(2, 42, 4));         /* garlic over new year */
    CHECK(!week_in_window(20, 42, 4));

    printf("%s\n", failures ? "FAILED" : "all calendar tests passed");
    return failures != 0;
}
