/* gplan: week-by-week garden tasks and watering minutes. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "bed.h"
#include "calendar.h"
#include "kernel/sched_kernel.h"
#include "util/strbuf.h"
#include "watering.h"

#define MAX_BEDS 64
#define MAX_TASKS 4096

static int usage(void)
{
    /* The exit status 2 marks bad arguments, apart from 1 for an unreadable garden file. */
    fprintf(stderr, "usage: gplan plan [--weeks N] GARDEN_FILE\n"
                    "       gplan water [--rain MM] GARDEN_FILE\n");
    return 2;
}

static int this_week(void)
{
    time_t now = time(0);
    struct tm *tm = localtime(&now);
    /* localtime counts years from 1900 and months from 0, so both are shifted to calendar values. */
    return week_of_year(tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday);
}

static int cmd_plan(const struct bed *beds, int n_beds, int weeks)
{
    /* The array is static, so 4096 tasks stay off the stack. */
    static struct task tasks[MAX_TASKS];
    struct strbuf out;
    int n = sched_kernel_run(beds, n_beds, this_week(), weeks, tasks, MAX_TASKS);
    int last_week = -1;

    strbuf_init(&out);
    for (int i = 0; i < n; i++) {
        if (tasks[i].week != last_week) {
            /* Every week heading after the first gets a blank line before it; last_week starts at
               -1 to tell the first. */
            strbuf_printf(&out, "%sweek %d\n", last_week < 0 ? "" : "\n", tasks[i].week);
            last_week = tasks[i].week;
        }
        strbuf_printf(&out, "  %-10s %-14s %3d x %s\n", task_kind_name(tasks[i].kind),
                      tasks[i].bed->name, tasks[i].planting->count,
                      tasks[i].planting->plant->name);
    }
    /* An empty buffer means no task fell in the weeks asked for. */
    if (out.len)
        fputs(out.data, stdout);
    else
        puts("nothing to do - put the kettle on");
    strbuf_free(&out);
    return 0;
}

static int cmd_water(const struct bed *beds, int n_beds, double rain_mm)
{
    int week = this_week();
    /* Only zones 1 to 8 are reported. Beds in zone 0 or above 8 never appear. */
    for (int zone = 1; zone <= 8; zone++) {
        /* Passing 7 spreads each week's need over daily waterings. */
        int minutes = zone_minutes(beds, n_beds, zone, week, rain_mm, 7);
        if (minutes > 0)
            printf("zone %d: %d minutes a day\n", zone, minutes);
    }
    return 0;
}

int main(int argc, char **argv)
{
    static struct bed beds[MAX_BEDS];
    int weeks = 8;
    double rain_mm = 0.0;
    int i = 2;

    if (argc < 3)
        return usage();
    /* The last argument is always the garden file, so options and their values must come before
       it, as in "gplan plan --weeks 4 garden.txt". An option with no value left before the file is
       a usage error. */
    for (; i < argc - 1; i++) {
        if (strcmp(argv[i], "--weeks") == 0 && i + 1 < argc - 1)
            weeks = atoi(argv[++i]);
        else if (strcmp(argv[i], "--rain") == 0 && i + 1 < argc - 1)
            rain_mm = atof(argv[++i]);
        else
            return usage();
    }
    int n_beds = beds_load(argv[argc - 1], beds, MAX_BEDS);
    if (n_beds < 0) {
        perror(argv[argc - 1]);
        return 1;
    }
    if (strcmp(argv[1], "plan") == 0)
        return cmd_plan(beds, n_beds, weeks > 0 && weeks <= 52 ? weeks : 8);
    if (strcmp(argv[1], "water") == 0)
        return cmd_water(beds, n_beds, rain_mm);
    return usage();
}
