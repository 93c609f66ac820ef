#pragma once
// The user's decisions at the table and the server's grades for them. A decision is recorded the
// moment the user acts, from what the table shows then; the grade arrives later and completes the
// newest decision still waiting for one.
#include <cstdint>
#include <optional>
#include <string_view>

#include "game/table.hpp"
#include "proto/legal.hpp"

namespace quarro {

// What the user did, as the action bar, the hotkeys and the unattended run pass it. BetOrRaise
// covers both BetTo and RaiseTo; the record tells them apart by the legal set.
enum class HeroMove : std::uint8_t { Fold = 0, Check = 1, Call = 2, BetOrRaise = 3 };

// Appends a waiting decision and clears `legal` and `acting_seat`. `legal` is taken by value: it is
// normally the table's own, which this clears. `target` is read for BetOrRaise only.
void record_hero_action(TableState& table, LegalSet legal, HeroMove move, std::uint64_t target);

// Completes the newest waiting decision, or, when none waits (the server acted for the user after
// a time-out), appends a completed "超时自动行动" record.
void record_decision_feedback(TableState& table, char32_t verdict, std::optional<double> ev_loss_bb,
                              std::optional<float> confidence);

// The letter of a server verdict: "green" g, "red" r, anything else y; n whenever the confidence
// is present and below 0.3.
char32_t verdict_letter(std::string_view verdict, std::optional<float> confidence);

// The user asks for the next hand.
void mark_deal_requested(TableState& table);

}  // namespace quarro
