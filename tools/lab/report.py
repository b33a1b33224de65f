"""The lab's report: build/lab/<name>/index.html with its plots in plots/, readable offline. A
summary table comes first (median and 90th percentile per level, and with two tunings the change
in the median), then one plot per question, each with the sentence that says what it shows, then
the bad sessions with the commands that replay them."""
import html
import json
import os
from collections import defaultdict

import matplotlib
import matplotlib.ticker

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

COLOURS = {"this": "#d9661f", "base": "#3b75af"}


def per_level(record):
    """One session's levels by number: what every attempt at a level adds up to (a restart starts
    a fresh attempt in the report), and whether one of them won it."""
    levels = {}
    for attempt in record["levels"]:
        n = attempt["number"]
        level = levels.setdefault(n, {"rounds": 0, "gameSeconds": 0.0, "moneyEarned": 0,
                                      "moneySpent": 0, "bigObjectsCaught": 0, "won": False,
                                      "upgrades": defaultdict(int), "roundEarnings": []})
        for field in ("rounds", "gameSeconds", "moneyEarned", "moneySpent", "bigObjectsCaught"):
            level[field] += attempt[field]
        level["won"] = level["won"] or attempt["won"]
        level["roundEarnings"] += attempt["roundEarnings"]
        for name, count in attempt["upgrades"].items():
            level["upgrades"][name] += count
    return levels


def percentile(values, q):
    return float(np.percentile(values, q)) if values else float("nan")


class Data:
    def __init__(self, lab, records):
        self.lab = lab
        self.records = records
        self.sides = lab.sides
        self.players = [p for p in lab.settings["players"]]
        self.levels = lab.settings["levels"]
        self.by = defaultdict(list)  # (side, player) -> records
        for r in records:
            self.by[(r["side"], r["player"])].append(r)
        self.levels_of = {id(r): per_level(r) for r in records}

    def good(self, key, player):
        return [r for r in self.by[(key, player)] if r["verdict"] == "ok"]

    def won_levels(self, key, player):
        """For every level number, the won levels of the sessions that played well."""
        out = defaultdict(list)
        for r in self.good(key, player):
            for n, level in self.levels_of[id(r)].items():
                if level["won"]:
                    out[n].append(level)
        return out

    def numbers(self, player):
        found = set()
        for side in self.sides:
            found |= set(self.won_levels(side.key, player))
        return sorted(found)


def _boxes(ax, data, player, value, ylabel):
    """Side-by-side boxes per level, one per tuning: the box spans the middle half, the whiskers
    the 5th to 95th percentile, the line is the median."""
    numbers = data.numbers(player)
    width = 0.8 / len(data.sides)
    for i, side in enumerate(data.sides):
        won = data.won_levels(side.key, player)
        positions, series = [], []
        for n in numbers:
            values = [value(level) for level in won.get(n, [])]
            if values:
                positions.append(n + (i - (len(data.sides) - 1) / 2) * width)
                series.append(values)
        if not series:
            continue
        colour = COLOURS[side.key]
        ax.boxplot(series, positions=positions, widths=width * 0.85, whis=(5, 95), sym="",
                   patch_artist=True, manage_ticks=False,
                   boxprops={"facecolor": colour + "55", "edgecolor": colour},
                   medianprops={"color": colour, "linewidth": 2},
                   whiskerprops={"color": colour}, capprops={"color": colour})
        ax.plot([], [], color=colour, linewidth=6, alpha=0.5, label=side.label)
    ax.set_xticks(numbers)
    # A player that reaches few levels still gets boxes of the same width as one that reaches many.
    ax.set_xlim(min(numbers) - 0.7, max(max(numbers), min(numbers) + 4) + 0.7)
    ax.set_xlabel("level")
    ax.set_ylabel(ylabel)
    ax.grid(axis="y", alpha=0.3)
    ax.legend(loc="best", fontsize=8)


def _figure(players, height=3.6):
    fig, axes = plt.subplots(len(players), 1, figsize=(9, height * len(players)), squeeze=False)
    return fig, [a[0] for a in axes]


def _save(fig, folder, name, sentence):
    fig.tight_layout()
    fig.savefig(os.path.join(folder, "plots", name), dpi=100)
    plt.close(fig)
    return name, sentence


def _player_title(data, player):
    n = len(data.lab.seeds())
    return f"{player} ({n} sessions per tuning)"


def plot_per_level(data, folder, name, value, ylabel, sentence):
    players = [p for p in data.players if data.numbers(p)]
    if not players:
        return None
    fig, axes = _figure(players)
    for ax, player in zip(axes, players):
        _boxes(ax, data, player, value, ylabel)
        ax.set_title(_player_title(data, player), fontsize=10)
    fig.suptitle(sentence, fontsize=10, wrap=True)
    return _save(fig, folder, name, sentence)


def plot_money(data, folder):
    sentence = ("Money earned and spent from the first launch to the end of each level (median line, "
                "10th to 90th percentile band), for the autopilot sessions that won the level.")
    if "autopilot" not in data.players:
        return None
    fig, ax = plt.subplots(figsize=(9, 4.2))
    for side in data.sides:
        colour = COLOURS[side.key]
        for field, style, word in (("moneyEarned", "-", "earned"), ("moneySpent", "--", "spent")):
            xs, med, lo, hi = [], [], [], []
            for n in range(1, data.levels + 1):
                totals = []
                for r in data.good(side.key, "autopilot"):
                    levels = data.levels_of[id(r)]
                    if all(levels.get(m, {}).get("won") for m in range(1, n + 1)):
                        totals.append(sum(levels[m][field] for m in range(1, n + 1)))
                if totals:
                    xs.append(n)
                    med.append(percentile(totals, 50))
                    lo.append(percentile(totals, 10))
                    hi.append(percentile(totals, 90))
            if xs:
                ax.plot(xs, med, style, color=colour, marker="o", markersize=3,
                        label=f"{word}, {side.label}")
                ax.fill_between(xs, lo, hi, color=colour, alpha=0.15)
    ax.set_xlabel("end of level")
    ax.set_ylabel("money since the first launch")
    ax.set_xticks(range(1, data.levels + 1))
    ax.grid(alpha=0.3)
    ax.legend(fontsize=8)
    ax.set_title(sentence, fontsize=10, wrap=True)
    return _save(fig, folder, "money.png", sentence)


def plot_upgrades(data, folder):
    sentence = ("Left: the level each upgrade track has reached by the end of each level (median, "
                "autopilot); right: when each track was first bought, in game seconds from the first "
                "launch (at the end of the level it was bought in; under its name, in how many "
                "sessions it was bought at all).")
    if "autopilot" not in data.players:
        return None
    tracks = sorted({name for r in data.records if r["player"] == "autopilot"
                     for lv in r["levels"] for name in lv["upgrades"]})
    if not tracks:
        fig, ax = plt.subplots(figsize=(9, 1.6))
        ax.axis("off")
        ax.text(0.5, 0.5, f"No autopilot session bought an upgrade in {data.levels} levels.",
                ha="center", va="center")
        ax.set_title(sentence, fontsize=10, wrap=True)
        return _save(fig, folder, "upgrades.png", sentence)
    fig, (left, right) = plt.subplots(1, 2, figsize=(11, 4.4))
    styles = ["-", "--", ":", "-."]
    markers = ["o", "s", "^", "D", "v"]
    shares = {}
    for side in data.sides:
        colour = COLOURS[side.key]
        firsts = {t: [] for t in tracks}
        shares[side.key] = firsts
        reached = {t: defaultdict(list) for t in tracks}
        sessions = data.good(side.key, "autopilot")
        for r in sessions:
            levels = data.levels_of[id(r)]
            owned = defaultdict(int)
            clock = 0.0
            for n in range(1, data.levels + 1):
                if n not in levels:
                    break
                clock += levels[n]["gameSeconds"]
                for t in tracks:
                    bought = levels[n]["upgrades"].get(t, 0)
                    if bought and owned[t] == 0:
                        firsts[t].append(clock)
                    owned[t] += bought
                    reached[t][n].append(owned[t])
        for j, t in enumerate(tracks):
            xs = sorted(reached[t])
            left.plot(xs, [percentile(reached[t][n], 50) for n in xs], markers[j % len(markers)],
                      linestyle=styles[j % len(styles)], color=colour, markersize=4,
                      label=f"{t}, {side.label}")
        offset = 0 if len(data.sides) == 1 else (-0.2 if side.key == "this" else 0.2)
        series = [(j + offset, firsts[t]) for j, t in enumerate(tracks) if firsts[t]]
        if series:
            right.boxplot([s for _, s in series], positions=[p for p, _ in series], vert=False,
                          widths=0.35, whis=(5, 95), sym="", patch_artist=True, manage_ticks=False,
                          boxprops={"facecolor": colour + "55", "edgecolor": colour},
                          medianprops={"color": colour, "linewidth": 2},
                          whiskerprops={"color": colour}, capprops={"color": colour})
        right.plot([], [], color=colour, linewidth=6, alpha=0.5, label=side.label)
    left.set_xlabel("end of level")
    left.set_ylabel("track level (median)")
    left.set_xticks(range(1, data.levels + 1))
    left.grid(alpha=0.3)
    left.legend(fontsize=7)
    right.set_yticks(range(len(tracks)))
    # How many sessions bought each track at all, per tuning, beside its name.
    counts = {k: {t: len(shares[k][t]) for t in tracks} for k in shares}
    sessions = {s.key: len(data.good(s.key, "autopilot")) for s in data.sides}
    right.set_yticklabels([t + "\n" + ", ".join(f"{counts[s.key][t]}/{sessions[s.key]}"
                                                for s in data.sides) for t in tracks], fontsize=8)
    right.set_xlabel("game seconds at the first purchase")
    right.grid(axis="x", alpha=0.3)
    right.legend(fontsize=7, loc="lower right")
    fig.suptitle(sentence, fontsize=10, wrap=True)
    return _save(fig, folder, "upgrades.png", sentence)


def careless_outcomes(data, key):
    records = data.by[(key, "careless")]
    outcome = {"won a level": 0, "never won a level": 0, "invariant failure": 0,
               "crash or hang": 0}
    for r in records:
        if r["verdict"] == "invariant":
            outcome["invariant failure"] += 1
        elif r["verdict"] != "ok":
            outcome["crash or hang"] += 1
        elif any(level["won"] for level in r["levels"]):
            outcome["won a level"] += 1
        else:
            outcome["never won a level"] += 1
    return outcome


def plot_careless(data, folder):
    sentence = ("Careless players: how each session ended (left: won a level, never won one, broke "
                "one of the game's checks, crashed or hung) and how many levels each won (right).")
    if "careless" not in data.players:
        return None
    fig, (left, right) = plt.subplots(1, 2, figsize=(11, 4.0))
    width = 0.8 / len(data.sides)
    for i, side in enumerate(data.sides):
        colour = COLOURS[side.key]
        outcome = careless_outcomes(data, side.key)
        xs = np.arange(len(outcome)) + (i - (len(data.sides) - 1) / 2) * width
        bars = left.bar(xs, list(outcome.values()), width, color=colour, alpha=0.8,
                        label=side.label)
        left.bar_label(bars, fontsize=7)
        won = [sum(1 for lv in r["levels"] if lv["won"]) for r in data.good(side.key, "careless")]
        if won:
            top = max(won)
            counts = [won.count(k) for k in range(top + 1)]
            right.bar(np.arange(top + 1) + (i - (len(data.sides) - 1) / 2) * width, counts, width,
                      color=colour, alpha=0.8, label=side.label)
    left.set_xticks(range(4))
    left.set_xticklabels(list(careless_outcomes(data, data.sides[0].key)), fontsize=8)
    left.set_ylabel("sessions")
    left.legend(fontsize=7)
    right.set_xlabel("levels won in the session")
    right.xaxis.set_major_locator(matplotlib.ticker.MaxNLocator(integer=True))
    right.set_ylabel("sessions")
    right.legend(fontsize=7)
    fig.suptitle(sentence, fontsize=10, wrap=True)
    return _save(fig, folder, "careless.png", sentence)


METRICS = [("rounds", "rounds", lambda lv: lv["rounds"]),
           ("game seconds", "s", lambda lv: lv["gameSeconds"]),
           ("earned", "", lambda lv: lv["moneyEarned"]),
           ("spent", "", lambda lv: lv["moneySpent"]),
           ("big objects a round", "", lambda lv: lv["bigObjectsCaught"] / max(lv["rounds"], 1))]


def _fmt(x):
    if x != x:
        return "–"
    return f"{x:.0f}" if abs(x) >= 10 or x == int(x) else f"{x:.2f}"


def summary_rows(data, player):
    """Per level: how many sessions won it, and median and 90th percentile of every metric per
    tuning, with the change of the median from the base to this tree."""
    rows = []
    won = {s.key: data.won_levels(s.key, player) for s in data.sides}
    for n in data.numbers(player):
        row = {"level": n, "won": {k: len(won[k].get(n, [])) for k in won}, "metrics": []}
        for title, _, value in METRICS:
            cells = {}
            for k in won:
                values = [value(lv) for lv in won[k].get(n, [])]
                cells[k] = (percentile(values, 50), percentile(values, 90))
            row["metrics"].append((title, cells))
        rows.append(row)
    return rows


def _summary_html(data, player):
    keys = [s.key for s in data.sides]
    two = len(keys) == 2
    head = "<tr><th rowspan=2>level</th><th rowspan=2>won in</th>"
    sub = "<tr>"
    for title, _, _ in METRICS:
        head += f"<th colspan={len(keys) + (1 if two else 0)}>{html.escape(title)}</th>"
        for s in data.sides:
            sub += f"<th class={s.key}>{'this' if s.key == 'this' else 'base'}<br>median / p90</th>"
        if two:
            sub += "<th>change of the median (this − base)</th>"
    out = [f"<table class=summary>{head}</tr>{sub}</tr>"]
    for row in summary_rows(data, player):
        won = " / ".join(str(row["won"][k]) for k in keys)
        cells = f"<td>{row['level']}</td><td>{won}</td>"
        for title, per in row["metrics"]:
            for k in keys:
                med, p90 = per[k]
                cells += f"<td class={k}>{_fmt(med)} / {_fmt(p90)}</td>"
            if two:
                a, b = per["this"][0], per["base"][0]
                if a == a and b == b:
                    change = a - b
                    pct = f" ({change / b * 100:+.0f}%)" if b else ""
                    mark = " class=changed" if abs(change) > 1e-9 else ""
                    shown = f"{change:+.0f}" if abs(change) >= 10 or change == int(change) \
                        else f"{change:+.2f}"
                    cells += f"<td{mark}>{shown}{pct}</td>"
                else:
                    cells += "<td>–</td>"
        out.append(f"<tr>{cells}</tr>")
    out.append("</table>")
    return "\n".join(out)


def _careless_html(data):
    keys = [s.key for s in data.sides]
    rows = ["<table class=summary><tr><th>careless sessions</th>" +
            "".join(f"<th class={s.key}>{html.escape(s.label)}</th>" for s in data.sides) + "</tr>"]
    outcomes = {k: careless_outcomes(data, k) for k in keys}
    for what in outcomes[keys[0]]:
        rows.append(f"<tr><td>{what}</td>" + "".join(f"<td class={k}>{outcomes[k][what]}</td>"
                                                     for k in keys) + "</tr>")
    rows.append("</table>")
    return "\n".join(rows)


def _bad_html(data):
    bad = [r for r in data.records if r["verdict"] != "ok"]
    if not bad:
        return "<p>No bad sessions: none crashed, hung past its time limit or broke a check.</p>"
    rows = ["<table class=bad><tr><th>tuning</th><th>player</th><th>seed</th><th>what happened</th>"
            "<th>replay</th></tr>"]
    for r in sorted(bad, key=lambda r: (r["side"], r["player"], r["seed"])):
        tail = html.escape(r.get("output", "").strip().splitlines()[-1] if r.get("output", "").strip()
                           else "")
        rows.append(f"<tr><td>{r['side']}</td><td>{r['player']}</td><td>{r['seed']}</td>"
                    f"<td>{html.escape(r['verdict'])}<br><small>{tail}</small></td>"
                    f"<td><code>{html.escape(r.get('replay', ''))}</code></td></tr>")
    rows.append("</table>")
    return f"<p>{len(bad)} bad sessions.</p>" + "\n".join(rows)


STYLE = """body{font-family:sans-serif;margin:2em;max-width:1200px;color:#222}
table{border-collapse:collapse;margin:1em 0;font-size:13px}
td,th{border:1px solid #ccc;padding:3px 6px;text-align:right}
th{background:#f3f3f3} td.this{background:#fdf0e6} td.base{background:#eaf1f8}
td.changed{font-weight:bold} table.bad td{text-align:left;vertical-align:top}
figure{margin:2em 0} figcaption{font-size:14px;margin-bottom:.4em} img{max-width:100%}
code{font-size:12px;word-break:break-all}"""


def write(lab, records, wall_seconds=None, runner="local"):
    folder = lab.folder
    os.makedirs(os.path.join(folder, "plots"), exist_ok=True)
    data = Data(lab, records)
    plots = [
        plot_per_level(data, folder, "rounds.png", lambda lv: lv["rounds"], "rounds to win",
                       "Rounds it took to win each level, per session: the box spans the middle half, "
                       "the whiskers the 5th to 95th percentile, the line is the median."),
        plot_per_level(data, folder, "seconds.png", lambda lv: lv["gameSeconds"], "game seconds",
                       "Game seconds each level lasted until it was won, per session (boxes as above)."),
        plot_money(data, folder),
        plot_upgrades(data, folder),
        plot_per_level(data, folder, "caught.png",
                       lambda lv: lv["bigObjectsCaught"] / max(lv["rounds"], 1),
                       "big objects per round",
                       "Big objects caught per round in each level, per session (the level's catches "
                       "over its rounds; boxes as above)."),
        plot_careless(data, folder),
    ]
    plots = [p for p in plots if p]
    s = lab.settings
    total = len(records)
    bad = sum(1 for r in records if r["verdict"] != "ok")
    sides = "".join(f"<li><b class={x.key}>{html.escape(x.label)}</b>: {html.escape(x.how)}</li>"
                    for x in data.sides)
    timing = f", in {wall_seconds:.0f} s of wall time" if wall_seconds else ""
    parts = [f"<!doctype html><html><head><meta charset=utf-8><title>Balance lab {html.escape(s['name'])}"
             f"</title><style>{STYLE}</style></head><body>",
             f"<h1>Balance lab {html.escape(s['name'])}</h1>",
             f"<p>{total} sessions ({', '.join(s['players'])}; seeds {s['firstSeed']} to "
             f"{s['firstSeed'] + s['sessions'] - 1} for each player and tuning; the autopilot plays "
             f"{s['levels']} levels from a first launch; careless players start "
             f"{'from a first launch' if s['carelessFresh'] else 'from random stored progress'}), "
             f"played {'as a Slurm array job' if runner == 'slurm' else 'on this machine'}{timing}; "
             f"{bad} bad.</p><ul>{sides}</ul>"]
    for player in data.players:
        if data.numbers(player):
            parts.append(f"<h2>Summary: {player}</h2><p>Per level, over the sessions that won it "
                         f"(won in: sessions per tuning).</p>" + _summary_html(data, player))
    if "careless" in data.players:
        parts.append(_careless_html(data))
    for name, sentence in plots:
        parts.append(f"<figure><figcaption>{html.escape(sentence)}</figcaption>"
                     f"<img src='plots/{name}' alt='{html.escape(sentence)}'></figure>")
    parts.append("<h2>Bad sessions</h2>" + _bad_html(data))
    parts.append("</body></html>")
    with open(os.path.join(folder, "index.html"), "w") as f:
        f.write("\n".join(parts))
    with open(os.path.join(folder, "summary.json"), "w") as f:
        json.dump({p: summary_rows(data, p) for p in data.players}, f, indent=1, default=str)
    return os.path.join(folder, "index.html"), [name for name, _ in plots]
