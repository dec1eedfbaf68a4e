#ifndef GPLAN_SCHED_KERNEL_H
#define GPLAN_SCHED_KERNEL_H

#include "../bed.h"

enum task_kind { TASK_SOW, TASK_PLANT_OUT, TASK_HARDEN_OFF, TASK_HARVEST, TASK_CLEAR };

struct task {
    int week;
    enum task_kind kind;
    const struct bed *bed;
    const struct planting *planting;
};

/* The scheduling kernel: every task for the beds between two weeks, in week
   order, bed order within a week. Returns the number of tasks written. */
int sched_kernel_run(const struct bed *beds, int n_beds, int from_week, int weeks,
                     struct task *out, int max_tasks);

const char *task_kind_name(enum task_kind kind);

#endif
