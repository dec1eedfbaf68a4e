/* The scheduling kernel. Everything else in the planner is input and output;
   this is the part that decides what happens when. */
#include "sched_kernel.h"

#include "../calendar.h"

const char *task_kind_name(enum task_kind kind)
{
    switch (kind) {
    case TASK_SOW: return "sow";
    case TASK_PLANT_OUT: return "plant out";
    case TASK_HARDEN_OFF: return "harden off";
    case TASK_HARVEST: return "harvest";
    case TASK_CLEAR: return "clear";
    }
    return "?";
}

/* Every task is counted, but only the first `max` are stored. The caller clamps the final count. */
static int emit(struct task *out, int n, int max, int week, enum task_kind kind,
                const struct bed *bed, const struct planting *p)
{
    if (n < max)
        out[n] = (struct task){week, kind, bed, p};
    return n + 1;
}

/* Frost-tender plants are held back until after the last frost, and hardened
   off for a week before. Covered beds are frost free. */
static int plant_out_week(const struct bed *bed, const struct planting *p)
{
    /* A plant-out week of 0 means the plant is sown in place, so it gets no harden-off or
       plant-out task. */
    int week = p->plant->plant_out_week;
    /* A tender plant due out in week 16 in an open bed moves to week 19. A plant due in week 20 is
       left as it is. */
    if (week && p->plant->frost_tender && !bed->covered && week <= LAST_FROST_WEEK)
        week = LAST_FROST_WEEK + 1;
    return week;
}

int sched_kernel_run(const struct bed *beds, int n_beds, int from_week, int weeks,
                     struct task *out, int max_tasks)
{
    int n = 0;

    /* Looping week, then bed, then planting gives tasks in week order, and in bed order within a
       week. */
    for (int w = 0; w < weeks; w++) {
        int week = week_add(from_week, w);
        for (int b = 0; b < n_beds; b++) {
            const struct bed *bed = &beds[b];
            for (int i = 0; i < bed->n_plantings; i++) {
                const struct planting *p = &bed->plantings[i];
                int out_week = plant_out_week(bed, p);
                /* Harvest wraps past week 52. Garlic sown in week 42 with 34 weeks to go is
                   harvested in week 24. */
                int harvest = week_add(p->sow_week, p->plant->weeks_to_harvest);

                if (week == p->sow_week)
                    n = emit(out, n, max_tasks, week, TASK_SOW, bed, p);
                /* Hardening off happens the week before planting out, in open beds only. A
                   plant-out in week 1 is hardened off in week 52. */
                if (out_week && !bed->covered && week == week_add(out_week, -1))
                    n = emit(out, n, max_tasks, week, TASK_HARDEN_OFF, bed, p);
                if (out_week && week == out_week)
                    n = emit(out, n, max_tasks, week, TASK_PLANT_OUT, bed, p);
                if (week == harvest)
                    n = emit(out, n, max_tasks, week, TASK_HARVEST, bed, p);
                /* Tender plants in open beds get a clear task in the first-frost week whenever
                   that week falls in range. */
                if (p->plant->frost_tender && !bed->covered && week == FIRST_FROST_WEEK)
                    n = emit(out, n, max_tasks, week, TASK_CLEAR, bed, p);
            }
        }
    }
    /* `n` may exceed `max_tasks`, because emit counts tasks it did not store. */
    return n < max_tasks ? n : max_tasks;
}
