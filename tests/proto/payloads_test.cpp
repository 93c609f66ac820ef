/*
 * Runs tables of JSON text through the readers for legal sets, bet ranges, drill scenes and seats.
 * A row pairs the text with the exact value it must give, or with an empty optional when the read
 * must fail. The parameterised bodies parse the text with jv, call the reader and compare, so the
 * tables hold the rules and the bodies hold none. Small builders start from default values, so a
 * row states only what differs from the defaults. The plain tests after each table check error
 * texts and the smaller records on their own.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "print.hpp"
#include "proto/drill.hpp"
#include "proto/legal.hpp"

namespace quarro {
namespace {

struct LegalCase {
  const char* json;
  std::optional<LegalSet> want;  // nothing: an error
  // gtest finds this friend through the argument's type and labels a failing row with its JSON
  // text.
  friend void PrintTo(const LegalCase& c, std::ostream* os) { *os << c.json; }
};

// The instantiation prefix makes the suite Table/LegalSetRead, so the plain TEST that also uses
// the name LegalSetRead can have a different fixture. Test names must still differ between the
// two, because the generated class name leaves the prefix out.
class LegalSetRead : public ::testing::TestWithParam<LegalCase> {};

TEST_P(LegalSetRead, ObjectAndPositionalForms) {
  const auto& c = GetParam();
  auto got = visit_legal_set(jv(c.json));
  if (c.want) {
    // Must be an ASSERT: the next line dereferences the result, which holds no value after a
    // failed read.
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(*got, *c.want);
  } else {
    // The streamed text is evaluated only when the check fails, which is when got does hold a
    // value to write.
    EXPECT_FALSE(got.ok()) << c.json << " read as " << json::write(*got);
  }
}

// The arguments follow the order of the positional JSON form, so [true,false,20] becomes
// legal(true, false, 20) with range and facing left empty.
LegalSet legal(bool fold, bool check, std::optional<std::uint64_t> call = std::nullopt,
               std::optional<BetRange> range = std::nullopt, std::optional<std::uint64_t> facing = std::nullopt) {
  return LegalSet{fold, check, call, range, facing};
}

// Missing members take defaults and unknown ones are ignored. null means absent for call_amt,
// range and facing, but is an error for can_check. Amounts must be written as plain non-negative
// integers: 20.0 and 2e1 fail although both equal 20. The largest 64-bit value,
// 18446744073709551615, is read, and one more fails. An array may stop early, but a sixth element
// fails even when it is null.
INSTANTIATE_TEST_SUITE_P(
    Table, LegalSetRead,
    ::testing::Values(
        LegalCase{"{}", legal(false, false)}, LegalCase{"[]", legal(false, false)},
        LegalCase{R"({"call_amt":null})", legal(false, false)},
        LegalCase{R"({"can_fold":true,"call_amt":20,"range":{"min_to":40,"max_to":2000},"facing":20,"x":1})",
                  legal(true, false, 20, BetRange{40, 2000}, 20)},
        LegalCase{R"({"range":[40,2000]})", legal(false, false, std::nullopt, BetRange{40, 2000})},
        LegalCase{R"({"range":null,"facing":null})", legal(false, false)},
        // Nothing ties min_to to max_to.
        LegalCase{R"({"range":{"max_to":10,"min_to":900}})", legal(false, false, std::nullopt, BetRange{900, 10})},
        LegalCase{R"([true,false,20])", legal(true, false, 20)},
        LegalCase{R"([false,true,null,[40,80],18446744073709551615])",
                  legal(false, true, std::nullopt, BetRange{40, 80}, 18446744073709551615ull)},
        LegalCase{R"([false,true,null,null,null,null])", std::nullopt},
        LegalCase{R"({"call_amt":-20})", std::nullopt}, LegalCase{R"({"call_amt":20.0})", std::nullopt},
        LegalCase{R"({"call_amt":"20"})", std::nullopt}, LegalCase{R"({"call_amt":2e1})", std::nullopt},
        LegalCase{R"({"facing":18446744073709551616})", std::nullopt},
        LegalCase{R"({"can_fold":1})", std::nullopt}, LegalCase{R"({"can_check":null})", std::nullopt},
        LegalCase{R"({"range":{"min_to":40}})", std::nullopt}, LegalCase{R"({"range":{"max_to":40}})", std::nullopt},
        LegalCase{R"({"range":[40]})", std::nullopt}, LegalCase{R"({"range":[40,80,120]})", std::nullopt},
        LegalCase{R"({"range":40})", std::nullopt}, LegalCase{"null", std::nullopt},
        LegalCase{"true", std::nullopt}, LegalCase{R"("legal")", std::nullopt}, LegalCase{"7", std::nullopt}));

// The error must name both the missing member and the member that encloses it. Only substrings are
// searched, so the rest of the wording can change.
TEST(LegalSetRead, ErrorsNameTheMissingMember) {
  auto got = visit_legal_set(jv(R"({"range":{"min_to":40}})"));
  ASSERT_FALSE(got.ok());
  EXPECT_NE(got.error().find("max_to"), std::string::npos) << got.error();
  EXPECT_NE(got.error().find("range"), std::string::npos) << got.error();
}

// Unlike a legal set, a range has no defaults: an empty object, an empty array and a null member
// all fail.
TEST(BetRangeRead, BothMembersRequired) {
  EXPECT_EQ(*visit_bet_range(jv(R"({"min_to":1,"max_to":2})")), (BetRange{1, 2}));
  EXPECT_EQ(*visit_bet_range(jv(R"([3,4])")), (BetRange{3, 4}));
  EXPECT_FALSE(visit_bet_range(jv("{}")).ok());
  EXPECT_FALSE(visit_bet_range(jv("[]")).ok());
  EXPECT_FALSE(visit_bet_range(jv(R"({"min_to":1,"max_to":null})")).ok());
}

struct SceneCase {
  const char* json;
  std::optional<DrillScene> want;
  friend void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.json; }
};

class DrillSceneRead : public ::testing::TestWithParam<SceneCase> {};

TEST_P(DrillSceneRead, ObjectAndPositionalForms) {
  const auto& c = GetParam();
  auto got = visit_drill_scene(jv(c.json));
  if (c.want) {
    // Stops the test here on a failed read, before the result is dereferenced.
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(*got, *c.want);
  } else {
    EXPECT_FALSE(got.ok()) << c.json << " read as " << json::write(*got);
  }
}

// Builds the smallest scene that can be read, since hole is the one member that may not be
// missing. The with_ builders below start from it with cards 0 and 51, the same pair their JSON
// rows use.
DrillScene hole_only(CardCode a, CardCode b) {
  DrillScene s;
  s.hole = {a, b};
  return s;
}

// Expected by both the object row and the positional row, which shows that the two forms agree.
// The second seat leaves out stack and folded in the object row, so they must come out as 0 and
// false.
DrillScene full_scene() {
  DrillScene s;
  s.hand_no = 12;
  s.street = "turn";
  s.button = 3;
  s.seats = 6;
  s.user_seat = 0;
  s.hole = {48, 49};
  s.board = {0, 13, 26, 39};
  s.pot = 240;
  s.bb = 20;
  s.sb = 10;
  s.players = {DrillSeat{0, 1880, 0, false, false}, DrillSeat{3, 0, 1200, false, true}};
  return s;
}

DrillScene with_players(std::vector<DrillSeat> p) {
  DrillScene s = hole_only(0, 51);
  s.players = std::move(p);
  return s;
}

DrillScene with_seats(std::uint8_t n) {
  DrillScene s = hole_only(0, 51);
  s.seats = n;
  return s;
}

DrillScene with_board(std::vector<CardCode> b) {
  DrillScene s = hole_only(0, 51);
  s.board = std::move(b);
  return s;
}

// hole needs exactly two cards. Limits come from the integer widths: seats takes 255 but not 256,
// and hand_no refuses 4294967296, which is 2 to the 32nd. Nothing limits the board to five cards,
// so seven are read. In positional form hole is the sixth of eleven elements, so an array of five
// fails for want of it and one of twelve fails for being too long.
INSTANTIATE_TEST_SUITE_P(
    Table, DrillSceneRead,
    ::testing::Values(
        SceneCase{R"({"hole":[0,51]})", hole_only(0, 51)},
        SceneCase{R"({"hand_no":12,"street":"turn","button":3,"seats":6,"user_seat":0,"hole":[48,49],)"
                  R"("board":[0,13,26,39],"pot":240,"bb":20,"sb":10,"players":[{"seat":0,"stack":1880},)"
                  R"({"seat":3,"bet":1200,"allin":true,"note":"x"}],"extra":{"deep":[1]}})",
                  full_scene()},
        SceneCase{R"([12,"turn",3,6,0,[48,49],[0,13,26,39],240,20,10,[[0,1880],[3,0,1200,false,true]]])",
                  full_scene()},
        SceneCase{R"([0,"",0,0,0,[0,51]])", hole_only(0, 51)},
        SceneCase{R"({"hole":[0,51],"board":[]})", with_board({})},
        SceneCase{R"({"hole":[0,51],"board":[1,2,3,4,5,6,7]})", with_board({1, 2, 3, 4, 5, 6, 7})},
        SceneCase{R"({"hole":[0,51],"seats":255})", with_seats(255)},
        // Each seat in its own form; values are not checked against the table.
        SceneCase{R"({"hole":[0,51],"players":[[2,1000,20,false,false],{"seat":3}]})",
                  with_players({DrillSeat{2, 1000, 20, false, false}, DrillSeat{3, 0, 0, false, false}})},
        SceneCase{R"({"hole":[0,51],"players":[[],{}]})", with_players({DrillSeat{}, DrillSeat{}})},
        SceneCase{R"({"hole":[0,51],"players":[[200,0,0,true]]})", with_players({DrillSeat{200, 0, 0, true, false}})},
        SceneCase{"{}", std::nullopt}, SceneCase{R"({"hole":null})", std::nullopt},
        SceneCase{R"({"hole":[0]})", std::nullopt}, SceneCase{R"({"hole":[0,1,2]})", std::nullopt},
        SceneCase{R"({"hole":[0,256]})", std::nullopt}, SceneCase{R"({"hole":[0,-1]})", std::nullopt},
        SceneCase{R"({"hole":[0,51],"board":[256]})", std::nullopt},
        SceneCase{R"({"hole":[0,51],"board":null})", std::nullopt},
        SceneCase{R"({"hole":[0,51],"hand_no":4294967296})", std::nullopt},
        SceneCase{R"({"hole":[0,51],"seats":256})", std::nullopt},
        SceneCase{R"({"hole":[0,51],"street":null})", std::nullopt},
        SceneCase{R"({"hole":[0,51],"pot":1.5})", std::nullopt},
        SceneCase{R"({"hole":[0,51],"players":[[1,2,3,false,false,0]]})", std::nullopt},
        SceneCase{R"({"hole":[0,51],"players":[{"folded":"yes"}]})", std::nullopt},
        SceneCase{R"({"hole":[0,51],"players":[7]})", std::nullopt},
        SceneCase{R"([0,"",0,0,0])", std::nullopt},
        SceneCase{R"([0,"",0,0,0,[0,51],[],0,0,0,[],0])", std::nullopt},
        SceneCase{"[]", std::nullopt}, SceneCase{"null", std::nullopt}, SceneCase{R"("scene")", std::nullopt}));

TEST(DrillSceneRead, MissingHoleIsNamed) {
  auto got = visit_drill_scene(jv(R"({"board":[]})"));
  ASSERT_FALSE(got.ok());
  EXPECT_NE(got.error().find("hole"), std::string::npos) << got.error();
}

// A seat has a default for each member, so the object form may name just one. null in place of the
// whole seat is still an error.
TEST(DrillSeatRead, BothForms) {
  EXPECT_EQ(*visit_drill_seat(jv(R"([1,2,3,true,true])")), (DrillSeat{1, 2, 3, true, true}));
  EXPECT_EQ(*visit_drill_seat(jv(R"({"allin":true})")), (DrillSeat{0, 0, 0, false, true}));
  EXPECT_FALSE(visit_drill_seat(jv(R"({"seat":256})")).ok());
  EXPECT_FALSE(visit_drill_seat(jv("null")).ok());
}

}  // namespace
}  // namespace quarro
