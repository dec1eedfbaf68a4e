#!/usr/bin/env python3
"""Writes the generated part of the sample tree under demo/: invoices, meeting
minutes, the garden diary, weather and tide tables, garden files, the café's weekly menu,
spelling lists and a few tiny images. The hand-written files beside them are
not touched. The output is the same on every run (fixed seed), so regenerating
changes nothing unless this script changed.

Usage: tools/make-demo-tree.py [DEMO_DIR]   (default: demo/ beside tools/)
"""

import datetime as dt
import json
import math
import os
import random
import struct
import sys
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demo")
YEAR = 2023


def write(rel, text):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    data = text.encode("utf-8") if isinstance(text, str) else text
    with open(path, "wb") as f:
        f.write(data)


def long_date(d):
    return f"{d.strftime('%A')} {d.day} {d.strftime('%B %Y')}"


def short_date(d):
    return f"{d.day} {d.strftime('%B %Y')}"


def money(x):
    return f"{x:,.2f}"


# --------------------------------------------------------------------------
# Weather: one seasonal model shared by the station's files and the diary.

STORM = dt.date(YEAR, 11, 25)
FIRST_FROST = dt.date(YEAR, 11, 7)
OFFLINE = (dt.date(YEAR, 11, 26), dt.date(YEAR, 12, 2))
AWAY = (dt.date(YEAR, 8, 5), dt.date(YEAR, 8, 19))


def make_weather(rng):
    days = {}
    anomaly = 0.0
    d = dt.date(YEAR, 1, 1)
    while d.year == YEAR:
        doy = d.timetuple().tm_yday
        season = math.cos(2 * math.pi * (doy - 205) / 365)
        anomaly = 0.75 * anomaly + rng.gauss(0, 1.3)
        heat = 3.5 if d.month == 8 and d.day < 25 else 0.0  # the hot August
        t_max = 14.5 + 7.0 * season + anomaly + heat
        t_min = t_max - 6.5 - 2.0 * max(season, 0) + rng.gauss(0, 0.8)
        if dt.date(YEAR, 6, 1) <= d < FIRST_FROST:
            t_min = max(t_min, 0.5)
        wet_chance = 0.55 - 0.2 * season - (0.25 if heat else 0.0)
        rain = round(rng.expovariate(1 / 5.5), 1) if rng.random() < wet_chance else 0.0
        gust = max(8, round(rng.gauss(32 - 8 * season, 9)))
        sun = max(0.0, round(rng.gauss(5 + 3.5 * season, 2.2) - rain / 3, 1))
        note = ""
        if d == STORM:
            rain, gust, sun, note = 38.4, 118, 0.0, "storm; mast down at 02:10 on the 26th, station off line"
        elif d == FIRST_FROST:
            t_min, note = -0.8, "first air frost of the autumn"
        days[d] = dict(t_min=round(t_min, 1), t_max=round(t_max, 1), rain=rain, gust=gust, sun=sun,
                       note=note)
        d += dt.timedelta(days=1)
    hottest = max((d for d in days if d.month == 8), key=lambda d: days[d]["t_max"])
    days[hottest]["note"] = "hottest day since the station was installed"
    for d in days:
        if OFFLINE[0] <= d <= OFFLINE[1]:
            days[d] = None
    return days


def weather_files(weather):
    summary = {"station": "garden weather station, shed roof", "year": YEAR, "months": []}
    for month in range(1, 13):
        rows = ["date,t_min,t_max,rain_mm,wind_max_kmh,sun_hours,note"]
        month_days = [d for d in weather if d.month == month]
        valid = [weather[d] for d in month_days if weather[d]]
        for d in month_days:
            w = weather[d]
            if w is None:
                rows.append(f"{d.isoformat()},,,,,,no data (station off line after the storm)")
            else:
                note = f'"{w["note"]}"' if "," in w["note"] or ";" in w["note"] else w["note"]
                rows.append(f"{d.isoformat()},{w['t_min']},{w['t_max']},{w['rain']},{w['gust']},"
                            f"{w['sun']},{note}")
        write(f"Data/Weather station/{YEAR}/{YEAR}-{month:02d}.csv", "\n".join(rows) + "\n")
        summary["months"].append({
            "month": f"{YEAR}-{month:02d}",
            "days_recorded": len(valid),
            "t_min": min(w["t_min"] for w in valid),
            "t_max": max(w["t_max"] for w in valid),
            "rain_mm": round(sum(w["rain"] for w in valid), 1),
            "wet_days": sum(1 for w in valid if w["rain"] >= 1.0),
            "sun_hours": round(sum(w["sun"] for w in valid), 1),
            "max_gust_kmh": max(w["gust"] for w in valid),
        })
    write(f"Data/Weather station/{YEAR}/summary-{YEAR}.json", json.dumps(summary, indent=2) + "\n")


# --------------------------------------------------------------------------
# Tide tables for the harbour: two high and two low waters a day, about 50
# minutes later each day, the range swelling and shrinking over a fortnight.

def tide_files():
    half_cycle = (24 * 60 + 50.4) / 2  # minutes from one high water to the next
    anchor = dt.datetime(YEAR, 8, 6, 19, 52)  # the evening high water in the travel notes
    spring = dt.datetime(YEAR, 8, 4, 22, 0)  # a spring tide: the largest range
    by_day = {}
    k = -math.ceil((anchor - dt.datetime(YEAR, 1, 1)).total_seconds() / 60 / half_cycle)
    while True:
        high = anchor + dt.timedelta(minutes=k * half_cycle)
        if high.year > YEAR:
            break
        for kind, at in (("high", high), ("low", high + dt.timedelta(minutes=half_cycle / 2))):
            phase = math.cos(2 * math.pi * (at - spring).total_seconds() / 86400 / 14.77)
            amplitude = 2.1 + 0.9 * phase
            height = 3.0 + amplitude if kind == "high" else 3.0 - amplitude
            by_day.setdefault(at.date(), []).append((at, kind, height, phase))
        k += 1
    for month in range(1, 13):
        rows = [f"# Kestrel Bay harbour - predicted tides, {dt.date(YEAR, month, 1).strftime('%B %Y')}",
                "# local time; heights in metres above chart datum; the harbour dries below 1.2 m",
                "date,high_1,height,low_1,height,high_2,height,low_2,height,coefficient"]
        d = dt.date(YEAR, month, 1)
        while d.month == month:
            events = sorted(by_day.get(d, []))
            cells = []
            for kind, i in (("high", 0), ("low", 0), ("high", 1), ("low", 1)):
                of_kind = [e for e in events if e[1] == kind]
                if i < len(of_kind):
                    cells += [of_kind[i][0].strftime("%H:%M"), f"{of_kind[i][2]:.1f}"]
                else:
                    cells += ["", ""]  # the second tide of the kind falls after midnight
            highs = [e for e in events if e[1] == "high"]
            coefficient = round(70 + 35 * highs[-1][3])  # of the day's last high water
            rows.append(f"{d.isoformat()}," + ",".join(cells) + f",{coefficient}")
            d += dt.timedelta(days=1)
        write(f"Data/Tide tables/Kestrel Bay harbour {YEAR}-{month:02d}.csv", "\n".join(rows) + "\n")


# --------------------------------------------------------------------------
# Invoices.

CLIENTS = [
    ("The Harbour Café", "The Quay, Kestrel Bay", "terrace"),
    ("Kestrel Bay Primary School", "School Lane, Kestrel Bay", "school"),
    ("Mr and Mrs Penhale", "3 Quarry Lane, Kestrel Bay", "house"),
    ("Dr Sarah Whitlow", "The Old Rectory, Church Hill, Kestrel Bay", "house"),
    ("Saltmarsh Holiday Cottages", "Marsh Road, Upper Kestrel", "cottages"),
    ("Kestrel Bay Parish Church", "Church Hill, Kestrel Bay", "churchyard"),
    ("Kestrel Bay Sailing Club", "The Slipway, Harbour Row, Kestrel Bay", "club"),
    ("The Anchor Inn", "12 Harbour Row, Kestrel Bay", "pub"),
    ("Ms Rosalind Coyle", "22 Harbour Row, Kestrel Bay", "house"),
    ("Mr Dennis Farrant", "Cliff Cottage, Coastguard Road, Kestrel Bay", "house"),
    ("Ropewalk Yard Estates", "Ropewalk Yard, Kestrel Bay", "estate"),
]

HOURLY = 32.00

SEASON_WORK = {
    "winter": [("Winter pruning of fruit trees and roses", 6, 12), ("Hedge laying, hawthorn boundary", 10, 18),
               ("Clearing leaves and cutting back borders", 4, 9), ("Repairs to raised bed edging", 3, 7)],
    "spring": [("Spring tidy: borders cut back, mulched with leaf mould", 5, 12),
               ("Lawn scarified, aerated and fed", 3, 6), ("Planting of new border", 8, 16),
               ("Seed sowing and potting on for the kitchen garden", 4, 8)],
    "summer": [("Maintenance visits: mowing, edging, weeding", 8, 16), ("Hedge cutting", 4, 10),
               ("Watering of new planting during the dry spell", 3, 9),
               ("Deadheading and staking of the borders", 3, 6)],
    "autumn": [("Leaf clearing and collection of green waste", 4, 10), ("Bulb planting", 3, 8),
               ("Autumn lawn treatment", 2, 5), ("Storm damage: clearing fallen branches", 4, 12)],
}

ALL_YEAR = ("winter", "spring", "summer", "autumn")
MATERIALS = [
    ("Leaf mould, bulk bag", 38.00, ALL_YEAR), ("Peat-free compost, 50 l", 7.50, ALL_YEAR),
    ("Bark mulch, bulk bag", 64.00, ("winter", "spring", "autumn")),
    ("Hawthorn whips, bare root", 1.40, ("winter",)), ("Perennials, 2 l pots", 6.90, ("spring", "autumn")),
    ("Spring bulbs, mixed, per 100", 24.00, ("autumn",)), ("Larch board, 150 x 25 mm, 2.4 m", 11.20, ALL_YEAR),
    ("Tree stake and tie", 5.60, ("winter", "autumn")), ("Drip line, per metre", 1.15, ("spring", "summer")),
    ("Lawn seed, shade mix, 1 kg", 12.80, ("spring", "autumn")), ("Herb plants, 9 cm pots", 3.40, ("spring", "summer")),
    ("Green waste disposal, per load", 18.00, ALL_YEAR),
]

INVOICE_NOTES = [
    "Thank you for your custom.",
    "Green waste was taken to the recycling centre; the disposal charge is shown above.",
    "The next visit is booked for the first week of next month.",
    "Plants are guaranteed for one year if watered as in our care notes.",
    "Please quote the invoice number with your payment.",
    "Hours as recorded on the signed job sheets, copies available on request.",
    "With thanks - it is always a pleasure to work in this garden.",
]


def season_of(d):
    return {12: "winter", 1: "winter", 2: "winter", 3: "spring", 4: "spring", 5: "spring",
            6: "summer", 7: "summer", 8: "summer"}.get(d.month, "autumn")


def invoice_dates(rng, year, count, last_month):
    start = dt.date(year, 1, 3)
    end = dt.date(year, last_month, 28)
    span = (end - start).days
    offsets = sorted(rng.sample(range(span), count))
    dates = []
    for o in offsets:
        d = start + dt.timedelta(days=o)
        while d.weekday() >= 5:
            d += dt.timedelta(days=1)
        dates.append(d)
    return dates


def invoice_text(rng, number, d, client, job, work=None):
    name, address, kind = client
    lines = []
    season = season_of(d)
    for text, lo, hi in work or rng.sample(SEASON_WORK[season], rng.choice((1, 1, 2))):
        hours = rng.randint(lo, hi)
        lines.append((f"{text}, hours", hours, HOURLY))
    materials = [(item, price) for item, price, seasons in MATERIALS if season in seasons]
    for item, price in rng.sample(materials, rng.choice((0, 1, 2, 2, 3))):
        qty = rng.choice((1, 2, 3, 4, 6, 10, 12, 20, 40)) if price < 10 else rng.choice((1, 1, 2, 3))
        lines.append((item, qty, price))
    if kind == "school" and rng.random() < 0.5:
        lines.append(("Growing garden session with a class (per session)", rng.randint(1, 3), 85.00))
    if kind in ("house", "cottages") and rng.random() < 0.2:
        stage = rng.choice(("deposit, 30 %", "drawings approved, 40 %", "completion, 30 %"))
        lines.append((f"Garden design fee - {stage}", 1, rng.choice((1650.00, 1950.00, 2100.00))))
    subtotal = sum(q * p for _, q, p in lines)
    vat = round(subtotal * 0.2, 2)
    out = [
        "FERNHOLLOW GARDENS",
        "Unit 4, Ropewalk Yard, Kestrel Bay",
        "VAT registration 900 4417 23",
        "",
        f"INVOICE {number}",
        f"Date: {short_date(d)}",
        f"Job reference: {job}",
        "",
        f"To: {name}",
        f"    {address}",
        "",
        f"{'Description':<52}{'Qty':>5}{'Unit':>10}{'Amount':>11}",
        "-" * 78,
    ]
    for text, qty, price in lines:
        first, *rest = wrap(text, width=50, indent="")
        out.append(f"{first:<52}{qty:>5}{money(price):>10}{money(qty * price):>11}")
        out += ["  " + line for line in rest]
    out += [
        "-" * 78,
        f"{'Subtotal':>67}{money(subtotal):>11}",
        f"{'VAT at 20 %':>67}{money(vat):>11}",
        f"{'TOTAL DUE':>67}{money(subtotal + vat):>11}",
        "",
        f"Payment within 14 days, by {short_date(d + dt.timedelta(days=14))}, to Fernhollow Gardens,",
        "Kestrel Bay Mutual, account 31405926, sort code 60-00-01.",
        "",
        rng.choice(INVOICE_NOTES),
    ]
    return "\n".join(out) + "\n", lines


def invoices(rng):
    """Returns the number of the invoice the client disputed (hedge cutting in
    August, invoiced in early September, settled by a credit note)."""
    job = 1
    disputed = None
    for year, count, last_month in ((YEAR, 44, 12), (YEAR + 1, 10, 3)):
        for i, d in enumerate(invoice_dates(rng, year, count, last_month), start=1):
            client = CLIENTS[0] if i % 5 == 0 else rng.choice(CLIENTS)
            number = f"INV-{year}-{i:03d}"
            work = None
            if disputed is None and d >= dt.date(YEAR, 9, 1):
                client, work = CLIENTS[9], [("Hedge cutting, August", 14, 18)]
            text, lines = invoice_text(rng, number, d, client, f"FG-{year}-{job:03d}", work)
            if work:
                disputed, hedge = number, lines[0][1] * lines[0][2]
            write(f"Company/Finance/Invoices/{year}/{number}.txt", text)
            job += rng.choice((0, 1, 1))
    credit = round(hedge * 0.1, 2)
    write(f"Company/Finance/Invoices/{YEAR}/CN-{YEAR}-01 credit note.txt", "\n".join([
        "FERNHOLLOW GARDENS", "Unit 4, Ropewalk Yard, Kestrel Bay", "",
        f"CREDIT NOTE CN-{YEAR}-01", f"Date: 9 October {YEAR}", f"Against invoice: {disputed}", "",
        "To: Mr Dennis Farrant", "    Cliff Cottage, Coastguard Road, Kestrel Bay", "",
        "Discount of 10 % on the hours charged for hedge cutting in August,",
        "as agreed by telephone on 6 October after the client's query about the",
        "number of hours recorded.", "",
        f"{'Credit':>67}{money(credit):>11}", f"{'VAT at 20 %':>67}{money(credit * 0.2):>11}",
        f"{'TOTAL CREDIT':>67}{money(credit * 1.2):>11}", "",
        "This amount will be deducted from your next invoice.", ""]))
    return disputed


# --------------------------------------------------------------------------
# Team meeting minutes, every second Monday.

PEOPLE = ["Maren", "Juniper", "Bram", "Sam", "Teo"]

# (months, title, discussion, action) - {d} is a date two weeks on.
ITEMS = [
    ((1, 2), "Season planning",
     "Went through the maintenance contracts for the year. All but one client have renewed; the "
     "price rise of 5 % was accepted without complaint.",
     "Juniper - send the renewed contracts for signature by {d}"),
    ((1, 2, 12), "Tools and machinery",
     "Winter service of the mowers and hedge trimmers. The older hedge trimmer needs a new blade; "
     "the long-reach one is fine. Sharpening day in the yard on the next wet Friday.",
     "Bram - order the blade and book the mowers in for service by {d}"),
    ((1, 2, 3), "Training",
     "Sam's chainsaw course is booked for March. First aid certificates for Bram and Maren run out "
     "in the autumn; renew both at the same session to save a day.",
     "Maren - book the first aid refresher by {d}"),
    ((2, 3), "Harbour Café terrace",
     "The café wants a green terrace before Easter. Site visit done; wind and salt are the main "
     "problem. Proposal with raised beds, a herb wall and olive trees in containers to be priced.",
     "Maren - send the proposal to the café by {d}"),
    ((3, 4), "Sowing and the greenhouse",
     "Tomatoes, peppers and basil sown for the café's herb wall and the school beds. The heated "
     "bench in the potting shed is full; the overflow goes on the office windowsill.",
     "Sam - prick out the tomato seedlings and label every tray by {d}"),
    ((3, 4, 5), "Planting season",
     "Busy weeks ahead: four new borders, the café terrace and the school beds all in April. "
     "Agreed to start at 07:30 on planting days and finish early on Fridays.",
     "Bram - draw up the crew plan for April by {d}"),
    ((4, 5), "Supplier problems",
     "The last hawthorn delivery arrived with dry roots and the invoice charged for more trays "
     "than were delivered. Juniper will query it in writing; we keep the delivery notes.",
     "Juniper - write to the nursery about the invoice by {d}"),
    ((5, 6), "School growing garden",
     "The willow tunnel is in and the six raised beds are planted. The children water on "
     "Tuesdays and Thursdays; the caretaker takes over in the holidays.",
     "Maren - write the holiday watering notes for the caretaker by {d}"),
    ((5, 6, 7), "Holidays",
     "Holiday calendar checked: nobody from the garden team overlaps in July. Maren is away the "
     "first two weeks of August; Bram is in charge and Juniper answers the phone.",
     "All - add any remaining summer dates to the calendar by {d}"),
    ((6, 7, 8), "Watering rounds",
     "No real rain for three weeks. New planting at four clients needs watering twice a week. "
     "Extra round on Mondays and Thursdays in the van with the bowser.",
     "Sam - run the watering round and log it on the job sheets, until {d} at least"),
    ((7, 8), "Heat",
     "The afternoons are too hot for heavy work. Start at 06:30, stop digging at 13:00, water and "
     "light work after that. Sun cream and water bottles in the van, no exceptions.",
     "Maren - restock the van's first aid box and sun cream by {d}"),
    ((7, 8, 9), "Plant losses under guarantee",
     "Losses are twice the usual this summer. We replace them free, as promised, but from next "
     "year the contracts will say who waters new planting and how often.",
     "Juniper - draft the new watering clause for the contracts by {d}"),
    ((8,), "The van",
     "The van failed its inspection on the brakes and was off the road for four days. Jobs were "
     "moved, none cancelled. Its fuel consumption keeps getting worse; time to look at "
     "replacing it.",
     "Maren - get prices for leasing an electric van by {d}"),
    ((4, 5, 6, 7, 8, 9, 10), "Garden Planner",
     "Teo showed the new version: the watering minutes per zone now take the rain into account. "
     "The team would like the task list on their phones, not only on paper.",
     "Teo - try a phone-friendly page for the weekly task list by {d}"),
    ((9, 10), "Bulbs and autumn work",
     "Bulb orders are in: about 3,000 in total, most of them for the church and the holiday "
     "cottages. Leaf clearing starts in the second half of October.",
     "Bram - plan the bulb planting days with the clients by {d}"),
    ((9, 10, 11), "Invoices and late payers",
     "Three invoices are more than 45 days overdue. Juniper has phoned two of the clients; the "
     "third disputes the hours on a hedge job and wants a discount.",
     "Juniper - settle the disputed invoice and issue a credit note if agreed, by {d}"),
    ((10,), "Heating at the yard",
     "The boiler in the unit failed with no ignition; the part is on order for ten days. Two "
     "borrowed heaters in the office and the potting shed meanwhile.",
     "Maren - write to the landlord about the repair and the service charge by {d}"),
    ((11,), "Storm clean-up",
     "After the storm on the night of the 25th: eleven calls about fallen trees and broken "
     "fences so far. Safety first - nothing above head height without the tree surgeons.",
     "Bram - keep the storm job list up to date and call each client back by {d}"),
    ((11, 12), "Budget for next year",
     "First look at the figures for next year. Turnover up about 9 %; fuel and replacement "
     "plants over budget. Juniper will prepare budget notes for the January meeting.",
     "Juniper - budget notes and the monthly budget sheet by {d}"),
    ((12,), "Christmas",
     "The yard closes from the 22nd to the 2nd. Last maintenance round in the week of the 11th. "
     "Team lunch at the Anchor Inn on the 21st.",
     "Maren - book the table at the Anchor by {d}"),
    ((1, 2, 3, 10, 11, 12), "Health and safety",
     "Reviewed the near miss with the ladder at the church: the ground was soft and the feet "
     "sank on one side. Use the ladder boards on grass, every time.",
     "Bram - add the ladder boards to the van checklist by {d}"),
    ((2, 3, 9, 10), "Compost and leaf mould",
     "The leaf mould bays are full; last year's is ready and goes on the café beds and the "
     "school garden. Our own compost saved about half the green waste charges this year.",
     "Sam - turn the compost bays and sieve a bulk bag of leaf mould by {d}"),
]


# Items tied to events: only in meetings within these dates.
ITEM_DATES = {
    "Supplier problems": (dt.date(YEAR, 4, 1), dt.date(YEAR, 5, 1)),
    "Invoices and late payers": (dt.date(YEAR, 9, 11), dt.date(YEAR, 10, 9)),
    "Heating at the yard": (dt.date(YEAR, 10, 7), dt.date(YEAR, 10, 31)),
    "Storm clean-up": (STORM, dt.date(YEAR, 12, 31)),
}


def meetings(rng):
    d = dt.date(YEAR, 1, 9)
    last_titles = set()
    while d < dt.date(YEAR, 12, 20):
        present = [p for p in PEOPLE if p != "Teo" or rng.random() < 0.5]
        absent = [p for p in PEOPLE if p not in present]
        if d.month in (7, 8) and "Sam" in present and rng.random() < 0.3:
            present.remove("Sam")
            absent.append("Sam")
        if AWAY[0] <= d <= AWAY[1]:
            present.remove("Maren")
            absent.append("Maren")
        chair = "Bram" if "Maren" not in present else "Maren"
        due = d + dt.timedelta(days=14)
        pool = [item for item in ITEMS if d.month in item[0]
                and ITEM_DATES.get(item[1], (d, d))[0] <= d <= ITEM_DATES.get(item[1], (d, d))[1]]
        rng.shuffle(pool)
        pool.sort(key=lambda item: item[1] in last_titles)  # new business first
        chosen = pool[:rng.randint(3, 4)]
        if "Teo" not in present:
            chosen = [c for c in chosen if c[1] != "Garden Planner"] or chosen
        last_titles = {c[1] for c in chosen}
        out = ["FERNHOLLOW GARDENS - TEAM MEETING", f"{long_date(d)}, 08:00, the yard office", "",
               f"Present: {', '.join(present)}"]
        if absent:
            out.append(f"Apologies: {', '.join(absent)}")
        out += [f"Chair: {chair}; notes: Juniper", ""]
        for n, (_, title, text, action) in enumerate(chosen, start=1):
            out += [f"{n}. {title}", "", *wrap(text), "", "   Action: " + action.format(d=short_date(due)), ""]
        out.append(f"Any other business: {rng.choice(AOB)}")
        out += ["", f"Next meeting: {long_date(due)}."]
        write(f"Company/Meetings/{YEAR}/{d.isoformat()} team meeting.txt", "\n".join(out) + "\n")
        d = due


AOB = [
    "none.",
    "the yard gate sticks again; Bram will plane it.",
    "cake rota - Sam's turn next time.",
    "the kettle in the office has died. Juniper has bought a new one.",
    "please log mileage the same day, not at the end of the month.",
    "a robin is nesting in the potting shed, so the back window stays open.",
    "a former client rang to say thank you for the hedge planted three years ago.",
]


def wrap(text, width=75, indent="   "):
    lines, line = [], indent
    for word in text.split():
        if len(line) + len(word) + 1 > width and line.strip():
            lines.append(line.rstrip())
            line = indent
        line += word + " "
    lines.append(line.rstrip())
    return lines


# --------------------------------------------------------------------------
# The family's garden diary, one file a week from late February to the storm.

TOMATO = [
    (9, 9, "Sorted the seed tin: three packets of tomato seed (yellow pear saved from last year, "
           "a red cordon variety and a bush cherry for the school)."),
    (10, 11, "Sowed the tomatoes in a seed tray on the kitchen windowsill, under cling film. "
             "Twenty-four of each; too many, as always."),
    (12, 13, "The tomato seedlings are up and leaning towards the window. Turning the tray every "
             "morning so they grow straight."),
    (14, 15, "Pricked out the tomatoes into small pots, burying the stems up to the seed leaves. "
             "They sulk for a day and then grow twice as fast."),
    (16, 18, "Potted the tomatoes on into bigger pots. The strongest ones have their first flower "
             "buds. Hardening off the bush tomatoes for the school in the cold frame."),
    (19, 20, "Planted the cordon tomatoes in the greenhouse border, two rows, 50 cm apart, each "
             "tied to a string from the roof bar. A handful of comfrey leaves in each planting hole."),
    (21, 24, "Pinching out the side shoots on the cordon tomatoes every few days and twisting the "
             "stems round the strings. The first trusses are in flower; tapping them at midday "
             "helps the pollen fall."),
    (25, 28, "Small green tomatoes on the first three trusses. Feeding with the liquid seaweed "
             "every week now, watering every morning before work."),
    (29, 30, "The first ripe tomato! A yellow pear, eaten in the greenhouse by Tomas before anyone "
             "else saw it."),
    (31, 31, "Tomatoes ripening faster than we can eat them. Nell has promised to water and pick "
             "while we are away."),
    (32, 33, "Away on holiday. Nell watered the greenhouse every other day and kept a list of "
             "what she picked: about 3 kg of tomatoes, 'most of them eaten standing up'."),
    (34, 37, "Tomato harvest at its peak: {kg} kg this week. Slow roasted tomatoes in the oven "
             "twice, tomato and bread soup on Sunday, and a bag for Oma."),
    (38, 40, "The tomatoes are slowing down; the lower leaves are yellowing and coming off. "
             "Stopped the plants (took out the growing tips) so the last trusses ripen."),
    (41, 42, "Frost forecast. Picked every green tomato, 4 kg of them, for the chutney. The "
             "ripest went into a drawer with a banana to finish ripening."),
    (43, 44, "Cleared the tomato plants from the greenhouse, took down the strings and put the "
             "plants on the compost. Saved seed from the two best yellow pear plants."),
]

JOBS = {
    (9, 12): ["Dug compost into the vegetable beds.", "Chitted the seed potatoes on the spare room windowsill.",
              "Sowed broad beans in the bed by the fence.", "Tidied the shed and oiled the shears."],
    (13, 17): ["Planted the potatoes: two rows of earlies.", "Sowed carrots and beetroot in the raised bed.",
               "Sowed peas along the netting.", "First lettuce sowing in the cold frame.",
               "Mowed the lawn for the first time this year, blades high."],
    (18, 22): ["Planted out the courgettes after the last frost.", "Put up the runner bean wigwam and sowed the beans.",
               "Earthed up the potatoes.", "Sowed a second row of lettuce and radishes.",
               "Netted the strawberries before the blackbirds found them."],
    (23, 30): ["Hoed between the rows on a dry morning.", "Picked the first peas and broad beans.",
               "Courgettes: picking two or three a day now.", "Dug the first early potatoes.",
               "Cut the lawn and left the clippings as mulch on the beds."],
    (31, 38): ["Runner beans: picking every other day so they keep coming.", "Dug the main potato crop and dried them in the shed.",
               "Plums ripe on the old tree; jam on Saturday.", "Sowed winter salad and spinach in the cold frame.",
               "Cut back the raspberries that finished fruiting."],
    (39, 44): ["Planted garlic in the raised bed, 15 cm apart.", "Raked leaves into the leaf mould cage.",
               "Lifted the last carrots and beetroot.", "Pickled the beetroot.", "Cleaned and stacked the pots."],
    (45, 52): ["Mulched the empty beds with leaf mould.", "Put the irrigation controller to bed for the winter.",
               "Wrapped the fig tree in fleece."],
}

PESTS = {
    (13, 22): ["Slugs have eaten the first lettuce row. Beer traps out again.",
               "Blackfly on the broad bean tips; pinched them off."],
    (23, 30): ["Aphids on the roses, ladybirds arriving to deal with them.",
               "Cabbage white butterflies everywhere; nets over the kale."],
    (31, 38): ["Wasps in the plums. Picking them a bit early.",
               "Watching the tomatoes for blight after the warm wet days; nothing yet."],
    (39, 44): ["Mice in the shed have found the sweetcorn seed. Everything goes in tins now."],
}

# (first week, last week, observation)
NATURE = [
    (9, 52, "A wren sings from the top of the woodpile every morning."),
    (9, 13, "Frogspawn in the little pond, more than last year."),
    (14, 22, "A pair of blackbirds nesting in the ivy again."),
    (15, 40, "The hedgehog is back: droppings on the lawn and the dish of water emptied."),
    (19, 30, "Heard the swifts screaming over the roofs in the evening."),
    (18, 32, "Bumblebees all over the comfrey."),
    (9, 52, "The robin follows whoever is digging."),
    (9, 52, "A sparrowhawk took a pigeon on the lawn; Ada watched the whole thing from the kitchen."),
    (38, 52, "Geese flying over towards the estuary in the evening."),
    (33, 48, "Goldfinches on the teasel heads by the fence."),
]


def pick(table, week, rng, k=1):
    for (lo, hi), options in table.items():
        if lo <= week <= hi:
            return rng.sample(options, min(k, len(options)))
    return []


def diary(rng, weather):
    for week in range(9, 49):
        monday = dt.date(YEAR, 1, 2) + dt.timedelta(weeks=week - 1)
        days = [monday + dt.timedelta(days=i) for i in range(7)]
        valid = [weather[d] for d in days if weather.get(d)]
        rain = sum(w["rain"] for w in valid)
        t_max = max(w["t_max"] for w in valid)
        t_min = min(w["t_min"] for w in valid)
        wet = sum(1 for w in valid if w["rain"] >= 1)
        if rain < 3:
            sky = rng.choice(["Dry week", "Hardly a drop of rain", "Dry and bright most days"])
        elif wet >= 5:
            sky = rng.choice(["Wet week", "Rain nearly every day", "A soggy week"])
        else:
            sky = rng.choice(["Showers and sunny spells", "Mixed week", "Some rain, some sun"])
        out = [f"Garden diary - week {week}, {short_date(monday)}", "",
               f"Weather: {sky}. {rain:.1f} mm of rain on {wet} days, {t_min:.1f} to {t_max:.1f} C "
               f"at the station."]
        notes = [w["note"] for d in days if weather.get(d) and (w := weather[d])["note"]]
        for n in notes:
            out.append(f"Station note: {n}.")
        out.append("")
        for lo, hi, text in TOMATO:
            if lo <= week <= hi:
                out += wrap(text.format(kg=rng.choice((3.5, 4, 4.5, 5, 6))), indent="")
                out.append("")
        if AWAY[0] <= monday <= AWAY[1]:
            out += wrap("Nothing else done in the garden this week; we were away.", indent="")
        elif week == 47:
            out += wrap("The storm on Saturday night brought the ash tree down across the greenhouse "
                        "and the back fence. Nobody hurt. Glass everywhere; the children are "
                        "banned from the bottom of the garden until it is cleared. Insurance "
                        "claim to write.", indent="")
        else:
            for job in pick(JOBS, week, rng, k=rng.randint(1, 3)):
                out.append("- " + job)
            for pest in pick(PESTS, week, rng):
                out.append("- " + pest)
            if rain < 3 and 20 <= week <= 38:
                out.append("- Watering can duty every evening; the water butts are empty.")
        out += ["", rng.choice([text for lo, hi, text in NATURE if lo <= week <= hi])]
        write(f"Family/Garden diary/{YEAR}/{YEAR}-week-{week:02d}.txt", "\n".join(out) + "\n")


# --------------------------------------------------------------------------
# Garden files for the planner, one per client garden.

GARDEN_BEDS = ["front", "back", "border", "kitchen", "herb", "terrace", "fence", "orchard", "side", "top"]
# Sowing windows in weeks, as in the planner's plant table.
GARDEN_PLANTS = {"tomato": (10, 14), "cherry tomato": (10, 15), "courgette": (15, 19), "runner bean": (17, 24),
                 "broad bean": (8, 14), "pea": (11, 22), "lettuce": (10, 32), "radish": (12, 36),
                 "carrot": (14, 26), "beetroot": (14, 28), "leek": (10, 16), "garlic": (42, 48),
                 "potato": (13, 18), "sweetcorn": (16, 20), "pumpkin": (16, 20), "basil": (14, 22)}


def garden_files(rng):
    import re
    import unicodedata
    for name, address, kind in CLIENTS:
        ascii_name = unicodedata.normalize("NFKD", name).encode("ascii", "ignore").decode()
        slug = re.sub(r"[^a-z0-9]+", "-", ascii_name.lower().replace("'", "")).strip("-")
        out = [f"# {name}, {address}", "# bed NAME WIDTH LENGTH ZONE [covered]",
               "#   PLANT SOW_WEEK COUNT   (count 0: as many as fit)", ""]
        for zone, bed in enumerate(rng.sample(GARDEN_BEDS, rng.randint(2, 5)), start=1):
            covered = " covered" if bed == "kitchen" and rng.random() < 0.5 else ""
            out.append(f"bed {bed} {rng.choice((1.0, 1.2, 1.5, 2.0))} {rng.choice((2.4, 3.0, 4.0, 6.0))} "
                       f"{zone}{covered}")
            for plant in rng.sample(sorted(GARDEN_PLANTS), rng.randint(1, 4)):
                sow = rng.randint(*GARDEN_PLANTS[plant])
                out.append(f"  {plant} {sow} {rng.choice((0, 0, 6, 12, 20))}")
            out.append("")
        write(f"Projects/Garden Planner/data/gardens/{slug}.txt", "\n".join(out))


# --------------------------------------------------------------------------
# The café's weekly menu.

STARTERS = ["crab on toast with lemon mayonnaise", "chilled tomato soup with basil oil",
            "smoked mackerel pâté with pickled cucumber", "grilled sardines, parsley and garlic",
            "beetroot, orange and goat's cheese salad", "leek and potato soup with chives"]
MAINS = ["fish stew with saffron, fennel and potatoes", "mussels in cider with chips",
         "hake with crushed potatoes and salsa verde", "lentil and spinach dal with flatbread",
         "slow roasted tomato tart with a green salad", "crab linguine with chilli and lemon",
         "pork and apple sausages with mash and onion gravy"]
PUDDINGS = ["plum cake with cream", "apple cake, still warm", "lemon posset with shortbread",
            "chocolate brownie with salted caramel", "strawberries and cream", "rhubarb crumble"]
INTROS = ["The boats were out all week, so the fish is as fresh as it gets.",
          "The herb wall on the terrace is at its best: everything green on the plates came from it.",
          "A quiet week on the quay; come and have the terrace to yourselves.",
          "The tomatoes from the terrace beds are finally ripe.",
          "Rain forecast, so we are cooking for it.",
          "Regatta weekend: the terrace will be busy, book a table if you can."]


def weekly_menu(rng):
    for week in range(14, 44, 3):
        monday = dt.date(YEAR, 1, 2) + dt.timedelta(weeks=week - 1)
        out = [f"# Menu of the week, week of {short_date(monday)}", "", rng.choice(INTROS), "",
               f"- **To start:** {rng.choice(STARTERS)}", f"- **Main:** {rng.choice(MAINS)}",
               f"- **Pudding:** {rng.choice(PUDDINGS)}", "",
               "Fish stew on Friday while it lasts. Ask about allergens."]
        write(f"Projects/Harbour Café website/content/weekly-menu/{YEAR}-week-{week:02d}.md", "\n".join(out) + "\n")


# --------------------------------------------------------------------------
# Ada's spelling lists, autumn term.

SPELLING = [
    ("words ending in -tion", "station, position, direction, attention, collection, invention, fraction, "
                              "question, mention, section, lotion, caution"),
    ("words ending in -sion", "television, decision, explosion, confusion, division, occasion, revision, "
                              "permission, discussion, expression, admission, extension"),
    ("homophones", "their, there, they're, where, wear, whether, weather, piece, peace, aloud, allowed, "
                   "steal, steel"),
    ("silent letters", "knight, knock, knee, wrist, wreck, write, gnome, island, thumb, lamb, "
                       "castle, listen"),
    ("words with -ough", "though, through, thought, bought, rough, tough, cough, enough, dough, "
                         "borough, plough, ought"),
    ("the sea", "harbour, lighthouse, estuary, current, anchor, voyage, horizon, coastline, "
                "tide, breakwater, vessel, navigate"),
    ("prefixes mis- and dis-", "mistake, misbehave, misunderstand, mislead, misplace, disappear, disagree, "
                               "disobey, dishonest, discover, dislike, disconnect"),
    ("words ending in -ible and -able", "possible, terrible, horrible, visible, sensible, flexible, "
                                        "comfortable, reliable, valuable, remarkable, reasonable, suitable"),
    ("science words", "evaporate, condense, dissolve, mixture, solution, particle, temperature, "
                      "experiment, predict, observe, conclusion, variable"),
    ("words with ei and ie", "receive, ceiling, deceive, believe, field, shield, niece, piece, weird, "
                             "height, neighbour, foreign"),
    ("the garden", "compost, seedling, fertile, harvest, tomato, tomatoes, potato, potatoes, "
                   "greenhouse, germinate, blossom, orchard"),
    ("tricky words", "necessary, separate, definitely, rhythm, vegetable, temperature, environment, "
                     "government, frequently, familiar, mischievous, language"),
]


def spelling():
    start = dt.date(YEAR, 9, 11)
    for i, (rule, words) in enumerate(SPELLING):
        d = start + dt.timedelta(weeks=i)
        out = [f"Year 6 spelling - week {i + 1}, test on {long_date(d + dt.timedelta(days=4))}", "",
               f"This week: {rule}", ""]
        out += [f"  {n:2d}. {w.strip()}" for n, w in enumerate(words.split(","), start=1)]
        out += ["", "Write each word in a sentence of your own. Look, say, cover, write, check."]
        write(f"Family/School/Ada/Year 6/Spelling/Autumn term/week-{i + 1:02d}.txt", "\n".join(out) + "\n")


# --------------------------------------------------------------------------
# Tiny images, drawn pixel by pixel.

def png(width, height, pixel):
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def gif(width, height, palette, index):
    """An uncompressed-style GIF: every pixel coded with a fresh 9-bit LZW code,
    a clear code every 250 pixels so the code size never grows."""
    colours = palette + [(0, 0, 0)] * (256 - len(palette))
    out = bytearray(b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF7, 0, 0))
    for c in colours:
        out += bytes(c)
    out += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x08"
    codes, bits, nbits = [], 0, 0
    pixels = [index(x, y) for y in range(height) for x in range(width)]
    for i, p in enumerate(pixels):
        if i % 250 == 0:
            codes.append(256)
        codes.append(p)
    codes.append(257)
    data = bytearray()
    for code in codes:
        bits |= code << nbits
        nbits += 9
        while nbits >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        data.append(bits & 0xFF)
    for i in range(0, len(data), 255):
        block = data[i:i + 255]
        out += bytes([len(block)]) + block
    out += b"\x00\x3b"
    return bytes(out)


def images():
    sea, sand, sky, sun = (31, 78, 107), (230, 214, 170), (150, 190, 225), (250, 200, 60)

    def beach(x, y):
        if y < 6:
            return sun if (x - 12) ** 2 + (y - 3) ** 2 < 5 else sky
        return sea if y < 11 else sand

    def lighthouse(x, y):
        if 6 <= x <= 9 and 3 <= y <= 14:
            return (200, 30, 30) if (y // 2) % 2 else (245, 245, 245)
        if 5 <= x <= 10 and y == 2:
            return sun
        return sea if y > 13 else (40, 50, 90)

    def boats(x, y):
        if y >= 12:
            return sea
        if 10 <= y <= 11 and (2 <= x <= 6 or 9 <= x <= 14):
            return (120, 60, 30)
        if x in (4, 11) and 4 <= y <= 9:
            return (90, 90, 90)
        return (250, 170, 120) if y < 3 else sky

    def tomatoes(x, y):
        for cx, cy in ((5, 6), (11, 9), (6, 12)):
            if (x - cx) ** 2 + (y - cy) ** 2 <= 9:
                return (215, 40, 30)
        return (60, 130, 50)

    def cake(x, y):
        if 4 <= y <= 12 and 2 <= x <= 13:
            return (240, 230, 210) if y == 4 else (200, 150, 80)
        return (250, 250, 245)

    photos = [("IMG_0412.PNG", beach), ("IMG_0437.PNG", boats), ("IMG_0458.PNG", lighthouse),
              ("IMG_0471.PNG", beach), ("IMG_0502.PNG", cake)]
    for name, draw in photos:
        write(f"Travel 2023/Photos/{name}", png(16, 16, draw))
    write("Family/Garden diary/2023/tomatoes-august.png", png(16, 16, tomatoes))
    write("Projects/Harbour Café website/site/img/logo.png", png(16, 16, lighthouse))

    palette = [(255, 255, 255), (31, 78, 107), (215, 40, 30), (60, 130, 50)]
    write("Projects/Harbour Café website/site/img/favicon.gif",
          gif(8, 8, palette, lambda x, y: 1 if y > 5 else (2 if (x - 4) ** 2 + (y - 3) ** 2 < 5 else 0)))
    write("Travel 2023/Photos/route-map.gif",
          gif(24, 16, palette, lambda x, y: 3 if x < 6 + y // 3 else (2 if abs(y - 8 + (x - 12) // 4) < 1 else 1)))
    write("Recipes/tomato-icon.gif",
          gif(8, 8, palette, lambda x, y: 3 if y < 2 and 3 <= x <= 4 else (2 if (x - 3.5) ** 2 + (y - 4.5) ** 2 < 10 else 0)))


def main(argv):
    global ROOT
    if len(argv) > 1:
        ROOT = argv[1]
    rng = random.Random(20230805)
    weather = make_weather(rng)
    weather_files(weather)
    tide_files()
    disputed = invoices(rng)
    print(f"disputed invoice: {disputed}")
    meetings(rng)
    diary(rng, weather)
    garden_files(rng)
    weekly_menu(rng)
    spelling()
    images()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
