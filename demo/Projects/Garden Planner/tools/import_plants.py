#!/usr/bin/env python3
"""Check data/plants.csv and print it as the C table used in src/plants.c.

Columns: name, sow_from, sow_to, plant_out_week, weeks_to_harvest, spacing_cm,
water (low, medium, high), frost_tender (yes or no)."""

import csv
import sys

WATER = {"low": "WATER_LOW", "medium": "WATER_MEDIUM", "high": "WATER_HIGH"}


def rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        for number, row in enumerate(csv.DictReader(f), start=2):
            try:
                weeks = [int(row[k]) for k in ("sow_from", "sow_to", "plant_out_week", "weeks_to_harvest")]
                spacing = int(row["spacing_cm"])
                water = WATER[row["water"].strip().lower()]
                tender = row["frost_tender"].strip().lower() == "yes"
            except (KeyError, ValueError) as error:
                raise SystemExit(f"{path}:{number}: bad row ({error})")
            if not all(0 <= w <= 52 for w in weeks) or spacing <= 0:
                raise SystemExit(f"{path}:{number}: week or spacing out of range")
            yield row["name"].strip(), weeks, spacing, water, tender


def main(argv):
    path = argv[1] if len(argv) > 1 else "data/plants.csv"
    for name, weeks, spacing, water, tender in rows(path):
        print(f'    {{"{name}", {weeks[0]}, {weeks[1]}, {weeks[2]}, {weeks[3]}, '
              f'{spacing}, {water}, {int(tender)}}},')
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
