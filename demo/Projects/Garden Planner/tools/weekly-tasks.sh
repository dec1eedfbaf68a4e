#!/bin/sh
# Prints next week's task sheets for every client garden into tasks/, one
# HTML page per garden, for the Monday meeting. Run from the project root.
set -e

make -s gplan
mkdir -p tasks
for garden in data/gardens/*.txt; do
    name=$(basename "$garden" .txt)
    ./gplan plan --weeks 2 "$garden" > "tasks/$name.txt"
    python3 tools/export_plan.py "tasks/$name.txt" > "tasks/$name.html"
done
echo "task sheets in tasks/ ($(ls tasks/*.html | wc -l) gardens)"
