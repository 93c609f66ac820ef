#!/usr/bin/env python3
"""Writes the built-in teaching chart and the chart configurations derived from it.

    python3 data/charts/gen_charts.py

The ranges below are the reviewable source: near-standard 100 bb, no-ante, nine-handed teaching
ranges. Each opening chart is the previous position's chart plus what the next seat adds, so a
later seat never opens a hand less often than an earlier one (the two named exceptions are
written out). Every figure the program relies on is checked here before anything is written, and
again by tests/charts. The outputs are committed; the build never runs this script.
"""
import ast
import json
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
ASSET_OUT = os.path.join(HERE, "teaching_chart.json")
CONFIG_DIR = os.path.join(ROOT, "data", "chart-configs")

RANKS = "AKQJT98765432"
STEPS = (0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 1.0)


def all_classes():
    out = []
    for i, hi in enumerate(RANKS):
        for j, lo in enumerate(RANKS):
            if i == j:
                out.append(hi + lo)
            elif i < j:
                out.append(hi + lo + "s")
                out.append(hi + lo + "o")
    return out


CLASSES = all_classes()


def combos(c):
    return 6 if len(c) == 2 else (4 if c[2] == "s" else 12)


def expand(spec):
    """'22-JJ' (pairs), 'A2s-A5s', 'K9o-KQo' (same high card) or a single class."""
    if "-" not in spec:
        assert spec in CLASSES, spec
        return [spec]
    a, b = spec.split("-")
    if len(a) == 2:
        lo, hi = RANKS.index(a[0]), RANKS.index(b[0])
        return [RANKS[k] * 2 for k in range(min(lo, hi), max(lo, hi) + 1)]
    assert a[0] == b[0] and a[2] == b[2], spec
    lo, hi = RANKS.index(a[1]), RANKS.index(b[1])
    return [a[0] + RANKS[k] + a[2] for k in range(min(lo, hi), max(lo, hi) + 1)]


def chart(rows):
    """{freq: 'class class 22-55 ...'} -> {class: freq}."""
    out = {}
    for f, text in rows.items():
        for spec in text.split():
            for c in expand(spec):
                assert c not in out, ("twice", c)
                out[c] = f
    return out


def raised(base, rows, drop=()):
    """`base` with the classes of `rows` set to their new frequencies, which may only go up, and
    the classes in `drop` taken out (the named exceptions)."""
    out = dict(base)
    for c in drop:
        del out[c]
    for c, f in chart(rows).items():
        assert f >= out.get(c, 0), ("lowered", c)
        out[c] = f
    return out


# ----- opening charts -----------------------------------------------------------------------

RFI = {}
RFI["UTG"] = chart({
    1.0: "55-AA A8s A9s ATs AJs AQs AKs A5s KTs KJs KQs QTs QJs JTs T9s AJo AQo AKo KQo",
    0.7: "KJo",
    0.5: "A4s",
    0.4: "44 A3s K9s 76s",
    0.3: "A2s 65s",
    0.2: "33",
})
RFI["MP"] = raised(RFI["UTG"], {
    1.0: "44 A4s K9s KJo A7s Q9s J9s",
    0.8: "A3s ATo",
    0.6: "33 A2s 76s A6s 98s T8s 87s",
    0.5: "65s",
    0.4: "22",
})
# MP1 leaves 76s out (the seat widens with suited aces and broadways instead).
RFI["MP1"] = raised(RFI["MP"], {
    1.0: "A3s A6s",
    0.8: "A2s 33",
    0.7: "98s K8s",
}, drop=("76s",))
# MP2 opens 98s always; MP3, one seat later, leaves it out.
RFI["MP2"] = raised(RFI["MP1"], {
    1.0: "33 A2s 98s T8s",
    0.8: "ATo",
    0.7: "87s",
    0.6: "22 A9o Q8s J8s 65s 76s 54s",
    0.5: "KTo",
})
RFI["MP3"] = raised(RFI["MP2"], {
    1.0: "K8s ATo",
    0.8: "J8s A9o 76s 87s",
    0.7: "Q8s 65s",
    0.6: "QJo",
    0.5: "K7s",
    0.4: "K6s 86s A8o T7s",
    0.3: "75s",
}, drop=("98s",))
RFI["HJ"] = raised(RFI["MP3"], {
    1.0: "22 98s QJo",
    0.8: "K7s KTo",
    0.6: "A8o K6s 86s",
    0.5: "97s 75s",
})
RFI["CO"] = raised(RFI["HJ"], {
    1.0: "A9o 65s",
    0.8: "A8o 97s 54s",
    0.7: "75s",
    0.6: "QTo T7s K5s",
    0.5: "A7o 64s",
    0.4: "K9o JTo Q7s 96s J7s K4s 53s",
})
RFI["BTN"] = raised(RFI["CO"], {
    1.0: "QTo A7o K9o JTo K5s Q7s 64s J7s K4s K6s 86s 75s T7s 97s 54s K7s 76s 87s J8s Q8s A9o "
         "A6o A5o J9o T9o K3s Q6s 85s KTo A8o",
    0.8: "Q9o 53s A4o K8o K2s Q5s T6s",
    0.7: "96s A3o J6s",
    0.6: "A2o Q4s 74s 43s",
    0.5: "K7o Q8o J8o T8o Q3s J5s 95s 63s",
    0.4: "98o 52s",
})

RFI["SB"] = chart({
    1.0: "22-AA A2s-AKs K5s-KQs Q7s-QJs J7s-JTs T6s-T9s 96s-98s 85s-87s 75s-76s 64s-65s 53s-54s "
         "A6o-AKo K8o-KQo Q9o-QJo J9o-JTo T9o",
    0.6: "A5o",
    0.5: "K4s Q6s J6s K7o Q8o J8o 98o",
    0.4: "T5s 94s 63s",
    0.3: "84s 43s",
})

RFI_ORDER = ["UTG", "MP", "MP1", "MP2", "MP3", "HJ", "CO", "BTN", "SB"]
# Where a later seat may open a class less often than an earlier one: (class, seat).
RFI_EXCEPTIONS = {("76s", "MP1"), ("98s", "MP3")}
RFI_TARGETS = {  # classes listed, opening rate to one decimal
    "UTG": (37, "14.0"), "MP": (46, "17.9"), "MP1": (46, "18.3"), "MP2": (52, "20.5"),
    "MP3": (58, "22.4"), "HJ": (60, "24.1"), "CO": (71, "27.5"), "BTN": (100, "43.9"),
    "SB": (90, "40.0"),
}

# ----- defence charts -----------------------------------------------------------------------
# Each matchup: (threebet rows, call rows). Against a later opener the same defender continues
# at least as often; the checks below prove it.

DEFENSE = {}
DEFENSE["BB-vs-UTG"] = (
    {1.0: "QQ KK AA AKs AKo", 0.5: "A5s", 0.4: "A4s"},
    {1.0: "22-JJ AJs AQs KQs QJs JTs T9s 98s 87s 76s 65s", 0.8: "KJs", 0.7: "ATs", 0.4: "AQo"},
)
DEFENSE["BB-vs-MP"] = (
    {1.0: "QQ KK AA AKs AKo", 0.6: "A5s", 0.5: "TT AQs A4s", 0.3: "JJ A3s"},
    {1.0: "22-99 AJs ATs KQs KJs QJs JTs T9s 98s 87s 76s 65s", 0.7: "JJ", 0.5: "TT AQs A9s",
     0.6: "AQo KTs", 0.4: "54s", 0.3: "AJo"},
)
DEFENSE["BB-vs-HJ"] = (
    {1.0: "QQ KK AA AKs AKo A5s", 0.7: "A4s", 0.5: "JJ AQs A3s KQs", 0.4: "TT A2s",
     0.3: "K9s"},
    {1.0: "22-99 AJs ATs A9s KJs KTs QJs JTs T9s 98s 87s 76s 65s AQo", 0.5: "JJ AQs KQs",
     0.6: "TT QTs 54s AJo", 0.4: "A8s KQo", 0.3: "ATo"},
)
DEFENSE["BB-vs-CO"] = (
    {1.0: "QQ KK AA AKs AKo A5s A4s", 0.8: "A3s", 0.7: "JJ", 0.6: "A2s",
     0.5: "TT AQs", 0.4: "KQs K9s AQo", 0.3: "AJs KJs Q9s J9s", 0.2: "T8s"},
    {1.0: "22-99 ATs A9s A8s KTs QJs QTs JTs T9s 98s 87s 76s 65s 54s",
     0.8: "AJo", 0.7: "AJs KJs KQo", 0.6: "KQs AQo A7s ATo",
     0.5: "TT AQs A6s 97s 86s KJo QJo", 0.4: "K8s 75s 64s JTo",
     0.3: "JJ 53s J8s Q8s A9o KTo QTo", 0.2: "43s"},
)
DEFENSE["BB-vs-BTN"] = (
    {1.0: "QQ KK AA AKs AKo A5s A4s A3s", 0.8: "JJ A2s", 0.6: "TT AQs AQo K9s",
     0.5: "KQs Q9s J9s K8s 86s", 0.4: "AJs KJs T8s 75s", 0.3: "99 ATs K7s"},
    {1.0: "22-88 A9s A8s A7s A6s KTs QJs QTs JTs T9s 98s 87s 76s 65s 54s "
          "A8o A9o ATo AJo KQo KJo QJo",
     0.8: "KTo QTo JTo 64s J8s Q8s K6s K5s T7s A7o K9o",
     0.7: "99 ATs 97s 53s Q7s J7s A6o A5o Q9o J9o",
     0.6: "AJs KJs 43s K4s Q6s T6s 96s 85s A4o K8o T9o",
     0.5: "KQs K3s K2s Q5s J6s 74s A3o",
     0.4: "TT AQs AQo Q4s J5s A2o K7o Q8o",
     0.3: "K6o K5o",
     0.2: "JJ K4o"},
)
DEFENSE["BB-vs-SB"] = (
    {1.0: "TT-AA AKs AQs AKo AQo AJs KQs A5s A4s", 0.7: "A3s A2s", 0.6: "99 KJs",
     0.5: "ATs K9s AJo", 0.4: "J9s T8s K8s", 0.3: "97s 86s K7s KQo"},
    {1.0: "22-88 A9s A8s A7s A6s KTs QJs QTs JTs T9s 98s 87s 76s 65s ATo A9o KJo KTo QJo QTo JTo",
     0.8: "Q8s J8s T7s Q9s A8o A7o K9o", 0.7: "54s 64s 75s K6s K5s KQo Q9o J9o T9o",
     0.6: "Q7s J7s 96s 85s 53s A6o A5o", 0.5: "ATs K9s AJo 74s 43s K8o",
     0.4: "99 KJs 63s A4o"},
)
DEFENSE["SB-vs-CO"] = (
    {1.0: "QQ KK AA TT AKs AQs AKo", 0.8: "JJ", 0.6: "AQo AJs KQs A5s", 0.5: "A4s"},
    {1.0: "77-99", 0.8: "66 ATs KJs QJs", 0.7: "JTs", 0.6: "55 KTs T9s", 0.5: "98s",
     0.4: "44 AJo A9s", 0.3: "33", 0.2: "JJ"},
)
DEFENSE["SB-vs-BTN"] = (
    {1.0: "QQ KK AA AKs AQs AKo A5s A4s", 0.8: "JJ", 0.7: "TT AQo", 0.6: "AJs KQs A3s",
     0.5: "99 AJo", 0.4: "A2s", 0.3: "K9s Q9s"},
    {1.0: "66-88 ATs KJs QJs", 0.8: "55 JTs KTs", 0.7: "T9s", 0.6: "44 98s",
     0.5: "99 A9s", 0.4: "33 AJs KQs", 0.3: "22 TT AQo", 0.2: "JJ"},
)
DEFENSE["BTN-vs-UTG"] = (
    {1.0: "QQ KK AA AKs", 0.7: "AKo", 0.4: "A5s", 0.3: "A4s"},
    {1.0: "22-JJ AQs AJs KQs KJs QJs JTs T9s", 0.7: "ATs", 0.6: "KTs", 0.5: "98s", 0.3: "AKo"},
)
DEFENSE["BTN-vs-MP"] = (
    {1.0: "QQ KK AA AKs", 0.8: "AKo", 0.6: "A5s", 0.5: "A4s", 0.4: "JJ", 0.3: "AQs A3s",
     0.2: "A2s"},
    {1.0: "22-TT AJs KQs KJs QJs JTs T9s ATs KTs", 0.7: "AQs 98s", 0.6: "JJ QTs",
     0.5: "87s AQo", 0.4: "76s A9s", 0.3: "AJo", 0.2: "AKo"},
)
DEFENSE["CO-vs-UTG"] = (
    {1.0: "QQ KK AA AKs", 0.6: "AKo", 0.3: "A5s", 0.2: "A4s"},
    {1.0: "22-JJ AQs AJs KQs QJs JTs", 0.8: "KJs", 0.6: "ATs T9s", 0.4: "AKo 98s"},
)
DEFENSE["HJ-vs-UTG"] = (
    {1.0: "KK AA", 0.8: "AKs AKo", 0.7: "QQ", 0.4: "JJ", 0.3: "A5s"},
    {1.0: "22-TT AQs KQs", 0.6: "JJ QJs JTs", 0.5: "AJs", 0.3: "QQ", 0.2: "AKs AKo"},
)

DEFENSE_TARGETS = {  # threebet entries, call entries, classes in both
    "BB-vs-UTG": (7, 23, 0), "BB-vs-MP": (11, 27, 3), "BB-vs-HJ": (14, 31, 4),
    "BB-vs-CO": (20, 48, 7), "BB-vs-BTN": (26, 79, 9), "BB-vs-SB": (27, 60, 6),
    "SB-vs-CO": (13, 17, 1), "SB-vs-BTN": (19, 21, 6), "BTN-vs-UTG": (7, 21, 1),
    "BTN-vs-MP": (11, 27, 3), "CO-vs-UTG": (7, 20, 1), "HJ-vs-UTG": (7, 18, 4),
}
# The same defender against openers from earlier to later seats.
DEFENSE_CHAINS = [
    ["BB-vs-UTG", "BB-vs-MP", "BB-vs-HJ", "BB-vs-CO", "BB-vs-BTN"],
    ["SB-vs-CO", "SB-vs-BTN"],
    ["BTN-vs-UTG", "BTN-vs-MP"],
]

# ----- teaching texts -----------------------------------------------------------------------


def hand_class_id(c):
    if len(c) == 2:
        if c in ("22", "33", "44", "55", "66"):
            return "low-pair"
        if c in ("77", "88"):
            return "mid-pair"
        return "premium-pair"
    hi, lo, kind = c[0], c[1], c[2]
    broadway = hi + lo in ("KQ", "KJ", "KT", "QJ", "QT", "JT")
    if kind == "s":
        if hi == "A":
            return "suited-ace"
        return "suited-broadway" if broadway else "suited-connector"
    if hi == "A":
        return "offsuit-ace"
    return "offsuit-broadway" if broadway else "junk"


CLASS_INFO = [
    ("premium-pair", "高对（TT+/JJ+/QQ+）",
     "翻前最强的一类牌：无论什么位置都值得开池加注，且能舒适地跟注或反加 3bet。它们不怕被统治，翻后也容易拿到价值。"),
    ("mid-pair", "中对（77-99）",
     "有Sets（暗三）潜力：约 12% 的概率翻牌直接成暗三，成了通常能赢一个大池。位置越后、对手越宽，它们的价值越大；前位开池要挑深码与多人底池适度的桌。"),
    ("low-pair", "小对（22-66）",
     "暗三潜台词：便宜看翻牌、成了就大赢，不成就撤。适合在位置好、有人已开池时跟注（设套），不适合在前位主动开大池后再面对加注。"),
    ("suited-broadway", "同花高张（KQs/QJs 类）",
     "能成顶对+同花后门，翻后可玩性强。同花让它们在面对加注时也比杂色版本多一条出路。"),
    ("suited-ace", "同花A（A5s/A2s 类）",
     "两个价值来源：坚果同花潜力 + A阻断牌（对手拿到 AK/AQ 的概率被降低）。A 阻断牌让它们成为很好的 3bet 诈唬素材；但注意翻后顶对小踢脚的危险。"),
    ("suited-connector", "同花连张（76s/54s 类）",
     "靠顺子/同花/半诈唬赢大池，不是靠顶对。要位置、要深码、要多人或单挑底池合适时才有价值——前位裸开它们是负 EV 的。"),
    ("offsuit-broadway", "杂色高张（AJo/KQo 类）",
     "能成顶对，但没有同花出路。被统治的风险是主要顾虑（AJo 撞上 AK/AQ 很伤），所以位置越靠后越有价值，前位要收紧。"),
    ("offsuit-ace", "杂色A（A7o/A2o 类）",
     "只有一张 A 的孤张价值：踢脚常吃亏，同花也没了。除了按钮位/小盲偷池的宽范围，大多数位置它们是弃牌。"),
    ("junk", "弱牌（K4o/Q2s/72o 类）",
     "既无顶对质量也无同花连张潜力，翻后任何投入都是猜。除按钮/小盲的极限偷池范围外，标准动作是弃牌。"),
]

SPOT_NOTES = {
    "UTG": "枪口位（UTG）是整桌第一个行动的位置，身后最多人——只能玩最强的牌。这里的错误最贵：宽一档，八个人轮流惩罚你。",
    "MP": "中前位（MP）仍处于不利位置，但身后少了一两个人，可以比 UTG 略宽半档。原则不变：宁可弃错，不要开宽。",
    "MP1": "第三位：位置仍然不好，但范围可以继续小幅放宽。注意这档放宽的主要是同花连张与同花A，而不是杂色高张。",
    "MP2": "中位：弃牌圈开始出现，你身后平均只剩 4-5 人。同花连张与中型对子的价值上升。",
    "MP3": "中后位（庄家前第三个座位）：已经接近「可以动手」的区域，范围继续向可玩性牌（同花、连张）倾斜。",
    "HJ": "劫持位（HJ）：名字说明一切——从这里开始「偷池」成为主题。身后只有 CO/BTN/两盲，位置压力大幅下降。",
    "CO": "关煞位（CO）：标准的「第二偷池位」。按钮位还没说话，但你已经可以对前面所有人的开池做有位置的反击。",
    "BTN": "按钮位（BTN）：全桌最好位置——每条街都最后行动。这就是为什么按钮位范围最宽：位置权益把很多边缘牌变成盈利牌。",
    "SB": "小盲（SB）：翻后永远第一个行动（最差位置），但弃牌只需补半注。教学口径：小盲要么加注要么弃牌，几乎不跟注入池。",
}

DEFENSE_NOTES = {
    "BB-vs-UTG": "大盲 vs 枪口开池：底价已付一半，跟注折扣让中小对子与同花连张都值得防守；但面对最紧的开池范围，3bet 只留给能统治其范围的牌。",
    "BB-vs-MP": "大盲 vs 中前位：开池范围略宽，防守同步放宽；开始出现 A5s/A4s 这类阻断牌型 3bet。",
    "BB-vs-HJ": "大盲 vs 劫持位：对手范围已进入偷池区间，3bet 可以明显 polar（价值+阻断牌诈唬），跟注范围纳入更多高张。",
    "BB-vs-CO": "大盲 vs 关煞位：标准宽防守。同花A全线成为 3bet 诈唬素材，杂色高张开始值得跟注。",
    "BB-vs-BTN": "大盲 vs 按钮：全桌最常见的防守对局。按钮范围最宽，大盲的跟注范围也因此最宽——但注意：宽不等于乱，K4o 这种仍然只是混合跟注。",
    "BB-vs-SB": "大盲 vs 小盲：单挑盲注局。小盲范围比按钮略紧（无位置补偿），大盲防守同样很宽，3bet 略多于跟注倾向。",
    "SB-vs-CO": "小盲 vs 关煞：翻后永远第一个行动，位置最差——所以小盲防守比大盲紧得多，3bet 偏价值+少数阻断牌，跟注只留有潜力牌。",
    "SB-vs-BTN": "小盲 vs 按钮：面对最宽的开池，小盲仍然受位置惩罚。防守范围比 vs CO 宽，但远窄于大盲的同款对局。",
    "BTN-vs-UTG": "按钮 vs 枪口：你有全桌最好位置去打他最紧的范围——跟注是主旋律（位置权益），3bet 只留统治牌。",
    "BTN-vs-MP": "按钮 vs 中前位：位置权益继续补偿范围劣势，跟注范围放宽，3bet 开始混入阻断牌。",
    "CO-vs-UTG": "关煞 vs 枪口：位置权益不如按钮，防守比按钮同款对局更紧一档。",
    "HJ-vs-UTG": "劫持 vs 枪口：位置优势有限，这是全表最紧的防守对局——基本只玩统治牌。",
}

TAKEAWAY = {
    "rfi": "通用打法：位置每靠后一档，开池范围放宽一档；同花与连张先获得资格，杂色高张最后。开池后遇到 3bet，回到「谁能统治谁」的框架重新判断。",
    "defense": "通用打法：防守决策先问三件事——我统治他的范围吗（→3bet 价值）、我有位置和潜力吗（→跟注）、我两张都被压制吗（→弃牌）。大盲有折扣所以最宽，小盲有位置税所以最紧。",
}

# ----- checks -------------------------------------------------------------------------------


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def rate_text(c):
    """Opening rate as the legend computes it: a 32-bit float sum, shown to one decimal."""
    total = f32(0.0)
    for k, f in c.items():
        total = f32(total + f32(combos(k) * f32(f)))
    return "%.1f" % f32(f32(total / 1326.0) * 100.0)


def cont(m, c):
    tb, call = m
    return tb.get(c, 0) + call.get(c, 0)


def next_higher(c):
    """The class that must open / continue at least as often: the next higher pair, or the
    offsuit class with the next higher kicker (below the top card)."""
    if len(c) == 2:
        k = RANKS.index(c[0])
        return RANKS[k - 1] * 2 if k > 0 else None
    if c[2] == "o":
        hi, lo = RANKS.index(c[0]), RANKS.index(c[1])
        return c[0] + RANKS[lo - 1] + "o" if lo - 1 > hi else None
    return None


def check():
    errors = []
    tree = ast.parse(open(__file__, encoding="utf-8").read())
    for node in ast.walk(tree):
        if isinstance(node, ast.Dict):
            keys = [k.value for k in node.keys if isinstance(k, ast.Constant)]
            if len(keys) != len(set(keys)):
                errors.append("a table repeats a frequency at line %d" % node.lineno)
    for pos, (n, rate) in RFI_TARGETS.items():
        c = RFI[pos]
        if len(c) != n or rate_text(c) != rate:
            errors.append("%s: %d classes, %s %% (want %d, %s)" % (pos, len(c), rate_text(c), n, rate))
        for k, f in c.items():
            if f not in STEPS:
                errors.append("%s %s: frequency %s" % (pos, k, f))
    chain = RFI_ORDER[:8]
    for i, a in enumerate(chain):
        for b in chain[i + 1:]:
            for k in CLASSES:
                if (k, a) in RFI_EXCEPTIONS or (k, b) in RFI_EXCEPTIONS:
                    continue
                if RFI[a].get(k, 0) > RFI[b].get(k, 0):
                    errors.append("%s opens %s more often than %s" % (a, k, b))
    for pos in RFI_ORDER:
        for k in CLASSES:
            h = next_higher(k)
            if h and RFI[pos].get(k, 0) > RFI[pos].get(h, 0):
                errors.append("%s opens %s more often than %s" % (pos, k, h))
    parsed = {}
    for key, (tb_rows, call_rows) in DEFENSE.items():
        m = (chart(tb_rows), chart(call_rows))
        parsed[key] = m
        both = len(set(m[0]) & set(m[1]))
        got = (len(m[0]), len(m[1]), both)
        if got != DEFENSE_TARGETS[key]:
            errors.append("%s: sizes %s (want %s)" % (key, got, DEFENSE_TARGETS[key]))
        for k in CLASSES:
            if f32(cont(m, k)) > 1.0 + 1e-6:
                errors.append("%s %s: threebet + call above 1" % (key, k))
            h = next_higher(k)
            if h and cont(m, k) > cont(m, h) + 1e-6:
                errors.append("%s continues %s more often than %s" % (key, k, h))
        for side in m:
            for k, f in side.items():
                if f not in STEPS:
                    errors.append("%s %s: frequency %s" % (key, k, f))
    for chain in DEFENSE_CHAINS:
        for i, a in enumerate(chain):
            for b in chain[i + 1:]:
                for k in CLASSES:
                    if cont(parsed[a], k) > cont(parsed[b], k) + 1e-6:
                        errors.append("%s continues %s more often than %s" % (a, k, b))
    return errors, parsed


# ----- writing ------------------------------------------------------------------------------

META = {
    "generated_at": "2026-10-03",
    "calibre": "专家整理的近似最优翻前范围：100bb 有效筹码、九人桌、无前注；供记忆与教学，不是求解器原值。",
    "open_size": "开池 2.5bb（小盲 3bb）；3bet 在位约 3 倍、不在位约 4 倍。",
    "table_note": "六人桌用 UTG、MP、HJ、CO、BTN、SB；八人、九人桌另有 MP1、MP2、MP3。",
    "seat_order": "开池位置从先到后：UTG、MP、MP1、MP2、MP3、HJ、CO、BTN，小盲（SB）单独成表；越靠后身后人越少、范围越宽。两处例外：MP1 不开 76s，MP3 不开 98s。",
    "tiers": {
        "L0": "简版：只显示可背诵的纯动作（频率够高的加注或跟注）。",
        "L1": "标准：显示主要动作及其频率深浅。",
        "L2": "全频率：加注与跟注按频率堆叠显示。",
    },
    "defense_note": "十二个防守对局是覆盖的核心；其余对局参照更紧一档的对局。",
    "frequency_note": "频率取 0.2 到 0.8 的十分位与 1；未列出的手牌频率为 0。防守对局中 3bet 与跟注之和不超过 1，余下为弃牌。",
    "rate_note": "开池率 = Σ(组合数 × 频率) / 1326 × 100；对子 6 组，同花 4 组，杂色 12 组。",
    "maintenance": "本文件由 data/charts/gen_charts.py 生成：改范围请改脚本里的表再重新生成；脚本与测试核对每张表的格数、开池率、频率档与单调性。",
}


def num(f):
    return "1" if f == 1.0 else ("%g" % f)


def js(text):
    return json.dumps(text, ensure_ascii=False)


def chart_lines(c, indent, per_line):
    keys = [k for k in CLASSES if k in c]
    items = ["%s: %s" % (js(k), num(c[k])) for k in keys]
    rows = [", ".join(items[i:i + per_line]) for i in range(0, len(items), per_line)]
    pad = " " * indent
    return "{\n" + ",\n".join(pad + "  " + r for r in rows) + "\n" + pad + "}"


def asset_text(defense, per_line=2):
    rates = {pos: rate_text(RFI[pos]) + "%" for pos in RFI_ORDER}
    meta = dict(META)
    meta["ref_range_crosscheck"] = rates
    out = ["{"]
    out.append('  "version": "preflop-charts-v1",')
    meta_text = json.dumps(meta, ensure_ascii=False, indent=2).replace("\n", "\n  ")
    out.append('  "meta": ' + meta_text + ",")
    out.append('  "rfi": {')
    out.append(",\n".join("    %s: %s" % (js(p), chart_lines(RFI[p], 4, per_line)) for p in RFI_ORDER))
    out.append("  },")
    out.append('  "defense": {')
    parts = []
    for key in DEFENSE:
        tb, call = defense[key]
        parts.append("    %s: {\n      \"threebet\": %s,\n      \"call\": %s\n    }"
                     % (js(key), chart_lines(tb, 6, per_line), chart_lines(call, 6, per_line)))
    out.append(",\n".join(parts))
    out.append("  },")
    out.append('  "rationales": {')
    out.append('    "classes": {')
    out.append(",\n".join('      %s: {"label": %s, "why": %s}' % (js(i), js(l), js(w)) for i, l, w in CLASS_INFO))
    out.append("    },")
    out.append('    "hand_class": {')
    hc = ["%s: %s" % (js(c), js(hand_class_id(c))) for c in CLASSES]
    out.append(",\n".join("      " + ", ".join(hc[i:i + 4]) for i in range(0, len(hc), 4)))
    out.append("    },")
    out.append('    "spot_notes": {')
    out.append(",\n".join("      %s: %s" % (js(k), js(SPOT_NOTES[k])) for k in RFI_ORDER))
    out.append("    },")
    out.append('    "defense_notes": {')
    out.append(",\n".join("      %s: %s" % (js(k), js(DEFENSE_NOTES[k])) for k in DEFENSE))
    out.append("    },")
    out.append('    "takeaway": {"rfi": %s, "defense": %s}' % (js(TAKEAWAY["rfi"]), js(TAKEAWAY["defense"])))
    out.append("  }")
    out.append("}")
    text = "\r\n".join("\n".join(out).split("\n")) + "\r\n"
    return text.encode("utf-8")


def fv(f):
    return 1 if f == 1.0 else f


def pct(total):
    return round(total / 1326.0 * 100.0, 2)


def rfi_spot(c, precision, note=None):
    hands = {}
    for k in CLASSES:
        hands[k] = {"in_range": 1, "raise": fv(c[k])} if k in c else {"in_range": 1}
    spot = {"hands": hands, "precision": precision,
            "open_pct": pct(sum(combos(k) * f for k, f in c.items()))}
    if note:
        spot["note"] = note
    return spot


def vs_open_spot(m, precision, note=None):
    tb, call = m
    hands = {}
    for k in CLASSES:
        h = {"in_range": 1}
        if k in tb:
            h["raise"] = fv(tb[k])
        if k in call:
            h["call"] = fv(call[k])
        hands[k] = h
    spot = {"hands": hands, "precision": precision,
            "continue_pct": pct(sum(combos(k) * cont(m, k) for k in CLASSES))}
    if note:
        spot["note"] = note
    return spot


SIZE_NOTE = "开池 2.5bb(小盲 3bb);3bet 在位约 3 倍、不在位约 4 倍。"

# The nine-handed configuration is the teaching chart itself, spot by spot.
def nine_max(defense):
    spots = {}
    for pos in RFI_ORDER:
        spots["rfi:" + pos] = rfi_spot(RFI[pos], "derived_anchored")
    for key in DEFENSE:
        spots["vs_open:" + key] = vs_open_spot(defense[key], "derived_anchored")
    return {"meta": {"label": "九人桌 100bb 无前注(教学口径)",
                     "calibre": "内置教学范围表逐格转写:100bb、九人桌、无前注。",
                     "size_note": SIZE_NOTE},
            "spots": spots}


# Six-handed: a seat opens like the nine-handed seat with as many players behind it (UTG here has
# five behind, as MP3 has there). Defence against the wider six-handed UTG falls back to the next
# tighter matchup the teaching chart covers.
def six_max(defense):
    spots = {}
    spots["rfi:UTG"] = rfi_spot(RFI["MP3"], "derived", "取教学表 MP3 开池(身后同为 5 人)")
    for pos in ("HJ", "CO", "BTN", "SB"):
        spots["rfi:" + pos] = rfi_spot(RFI[pos], "derived_anchored")
    for key in ("BB-vs-HJ", "BB-vs-CO", "BB-vs-BTN", "BB-vs-SB", "SB-vs-CO", "SB-vs-BTN"):
        spots["vs_open:" + key] = vs_open_spot(defense[key], "derived_anchored")
    for key, source in (("BB-vs-UTG", "BB-vs-MP"), ("BTN-vs-UTG", "BTN-vs-MP"),
                        ("CO-vs-UTG", "CO-vs-UTG"), ("HJ-vs-UTG", "HJ-vs-UTG")):
        spots["vs_open:" + key] = vs_open_spot(
            defense[source], "transplanted", "取教学表 %s(更紧一档的对局)" % source)
    return {"meta": {"label": "六人桌 100bb 无前注(由教学口径推导)",
                     "calibre": "由内置教学范围表按身后人数推导:100bb、六人桌、无前注。",
                     "size_note": SIZE_NOTE},
            "spots": spots}


def config_text(cfg):
    # One hand per line keeps the files readable and their diffs small.
    lines = ["{", '  "meta": ' + json.dumps(cfg["meta"], ensure_ascii=False) + ",", '  "spots": {']
    spot_parts = []
    for key, spot in cfg["spots"].items():
        head = {k: v for k, v in spot.items() if k != "hands"}
        hands = ",\n".join("        %s: %s" % (js(k), json.dumps(v)) for k, v in spot["hands"].items())
        body = ",\n".join("      %s: %s" % (js(k), json.dumps(v, ensure_ascii=False)) for k, v in head.items())
        spot_parts.append("    %s: {\n      \"hands\": {\n%s\n      },\n%s\n    }" % (js(key), hands, body))
    lines.append(",\n".join(spot_parts))
    lines.append("  }")
    lines.append("}")
    return "\n".join(lines) + "\n"


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    errs, defense = check()
    for e in errs:
        print(e)
    if errs:
        sys.exit(1)
    text = asset_text(defense)
    # The meta texts are worded to this size, which the program's tests also check.
    assert len(text) == 29328, len(text)
    write(ASSET_OUT, text)
    os.makedirs(CONFIG_DIR, exist_ok=True)
    configs = [("nine_max_100bb", "九人桌 100bb 无前注(教学口径)", nine_max(defense)),
               ("six_max_100bb", "六人桌 100bb 无前注(由教学口径推导)", six_max(defense))]
    index = {"configs": []}
    for cid, label, cfg in configs:
        write(os.path.join(CONFIG_DIR, cid + ".json"), config_text(cfg).encode("utf-8"))
        index["configs"].append({"id": cid, "label": label, "family": "", "spots": len(cfg["spots"])})
    write(os.path.join(CONFIG_DIR, "index.json"),
          (json.dumps(index, ensure_ascii=False, indent=2) + "\n").encode("utf-8"))
    print("wrote", ASSET_OUT, "and", CONFIG_DIR)
