// The two JSON forms of a stored session, and what the reader accepts and refuses.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/record_json.hpp"
#include "sample_session.hpp"

namespace quarro {
namespace {

using quarro::testing::sample_session;

// Binary mode keeps the bytes as they are on disk, which the exact comparisons need. A missing
// file is reported with EXPECT because ASSERT cannot be used in a function that returns a value;
// the caller then gets an empty string and fails on its own check.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(QUARRO_SOURCE_DIR) + "/tests/data/game/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(SessionFileForm, GoldenText) {
  const SavedSession s = sample_session();
  const std::string text = write_saved_session(s);
  EXPECT_EQ(text, fixture("session_file.json"));
  // Compact: no whitespace outside strings, no final line feed.
  EXPECT_EQ(text.find("\n"), std::string::npos);
  // This searches string contents too, so the sample's texts must not contain a colon followed by
  // a space.
  EXPECT_EQ(text.find(": "), std::string::npos);
  EXPECT_EQ(text.back(), '}');
}

// Reads the stored fixture and not fresh writer output, so a matching mistake in writer and reader
// cannot cancel out.
TEST(SessionFileForm, ReadsBackToTheSameRecords) {
  const auto back = parse_saved_session(fixture("session_file.json"));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, sample_session());
  EXPECT_EQ(back->summary.top[0].confidence, 0.85f);
}

// The cloud form goes through a JSON value whose dump sorts members by key, so its text differs
// from the file form although the records are the same.
TEST(CloudForm, GoldenValue) {
  const auto v = serialize_saved_session(sample_session());
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(json::dump(*v), fixture("session_cloud.json"));
  // The 32-bit confidence travels widened to 64 bits.
  EXPECT_EQ((*v)["summary"]["top"][0]["confidence"].get<double>(), static_cast<double>(0.85f));
  // An absent optional is sent as an explicit null, not left out.
  EXPECT_TRUE((*v)["summary"]["top"][2]["verdict"].is_null());
}

TEST(CloudForm, ReadsBackThroughTheSameReader) {
  const auto back = parse_saved_session(fixture("session_cloud.json"));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, sample_session());
  // The value is also read directly, without passing through text, and must give the same session.
  const auto via_value = visit_saved_session(*serialize_saved_session(sample_session()));
  ASSERT_TRUE(via_value.ok()) << via_value.error();
  EXPECT_EQ(*via_value, sample_session());
}

// In the positional form a record is an array whose element order stands for the member names, so
// reordering fields in the reader would silently change what stored arrays mean. The expected
// values pin that order.
TEST(SessionFileForm, PositionalFormOfEveryRecord) {
  const auto s = read_saved_session(fixture("session_positional.json"));
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(s->saved_at, 1700000000u);
  EXPECT_EQ(s->summary.hands, 1u);
  ASSERT_EQ(s->summary.top.size(), 1u);
  EXPECT_EQ(s->summary.top[0].act_text, "下注 60");
  EXPECT_EQ(s->summary.top[0].verdict, U'y');
  EXPECT_FALSE(s->summary.top[0].confidence.has_value());
  EXPECT_EQ(s->summary.range, (std::vector<RangeRow>{{"BB", 1, 100, 100}}));
  ASSERT_EQ(s->hand_log.size(), 1u);
  const HandRec& h = s->hand_log[0];
  EXPECT_FALSE(h.result_bb.has_value());
  EXPECT_FALSE(h.worst.has_value());
  EXPECT_EQ(h.streets[1].acts[0], (StreetAct{"你·BB", "下注 60", true}));
  // Card codes are (rank - 2) * 4 + suit: 33 is 10♥, 38 is J♦, 3 is 2♣.
  EXPECT_EQ(h.streets[1].cards, (std::vector<CardCode>{33, 38, 3}));
}

TEST(SessionFileForm, RecordWritersAppend) {
  const SavedSession s = sample_session();
  // The leading x proves that a writer adds to the string and does not replace it, which lets
  // records be nested into one buffer.
  std::string out = "x";
  write_range_row(s.summary.range[1], out);
  EXPECT_EQ(out, R"(x{"pos":"BB","n":1,"vpip":100,"pfr":0})");
  out.clear();
  // Street actions are written as three-element arrays even inside keyed records; the reader
  // refuses an object in their place.
  write_street_log(s.hand_log[0].streets[0], out);
  EXPECT_EQ(out, R"({"name":"翻前","cards":[],"acts":[["你·BTN","小盲 10",true],["老周·BB","大盲 20",false],["你·BTN","弃牌",true]]})");
  out.clear();
  write_decision_rec(s.summary.top[2], out);
  EXPECT_EQ(out, R"({"hand_no":1,"street":0,"street_name":"翻前","pos":"BTN","act_text":"过牌","hole_str":"A♠ K♥","board_str":"","to_call":0,"verdict":null,"ev":null,"auto":false,"confidence":null})");
  std::string a, b;
  write_hand_rec(s.hand_log[1], a);
  write_session_summary(s.summary, b);
  // The named writers and the generic json::write must give the same text.
  EXPECT_EQ(a, json::write(s.hand_log[1]));
  EXPECT_EQ(b, json::write(s.summary));
  // The value form orders keys alphabetically (n, pfr, pos, vpip), unlike the writer's pos, n,
  // vpip, pfr.
  EXPECT_EQ(json::dump(range_row_to_value(s.summary.range[1])), R"({"n":1,"pfr":0,"pos":"BB","vpip":100})");
  EXPECT_EQ(json::dump(json_string_value("session-1/\"x\"")), R"("session-1/\"x\"")");
}

// Doubles keep their decimal point even at zero (0.0), counts do not, and empty lists are written
// as [] and not omitted.
TEST(SessionFileForm, SessionWithoutHands) {
  SavedSession s;
  s.saved_at = 5;
  EXPECT_EQ(write_saved_session(s),
            R"({"saved_at":5,"summary":{"hands":0,"bb100":0.0,"cnt_g":0,"cnt_y":0,"cnt_r":0,"ev_total":0.0,)"
            R"("has_ev":false,"top":[],"street_ev":[],"range":[],"leaks":[],"exam":false},"hand_log":[]})");
}

// ----- reading: one record changed at a time inside an otherwise sound session -----

const std::string kDecision =
    R"("hand_no":1,"street":0,"street_name":"翻前","pos":"BB","act_text":"过牌","hole_str":"A♠ K♠","board_str":"",)"
    R"("to_call":0)";
// kDecision has the required members except auto, and no braces, so rest must start with a comma
// and normally supplies auto. Leaving it out is how the refusal for a missing auto is tested.
std::string decision(const std::string& rest) { return "{" + kDecision + rest + "}"; }
// Built during static initialisation from kDecision, which therefore has to stay above it in this
// file.
const std::string kGraded = decision(R"(,"verdict":"g","ev":0.5,"auto":false,"confidence":0.85)");
// The same record by position with the last element, confidence, left off; 11 and 12 elements are
// both readable.
const std::string kDecisionArray11 = R"([1,0,"翻前","BB","过牌","A♠ K♠","",0,"g",0.5,false])";

// Must begin with exactly "hand_no":1, which is 11 characters: the number cases cut it off with
// substr(11) and put their own value in front. The verdict is missing here and comes in through
// hand().
const std::string kHand =
    R"("hand_no":1,"pos":"BB","hole":[48,44],"streets":[{"name":"翻前","cards":[],"acts":[["你·BB","大盲 20",true]]}],)"
    R"("pot_bb":1.5,"ev":0.0)";
// rest has to bring the verdict for the hand to be readable; result_bb and worst may stay out.
std::string hand(const std::string& rest) { return "{" + kHand + rest + "}"; }
const std::string kSoundHand = hand(R"(,"result_bb":-1.0,"worst":null,"verdict":"g")");

// top is pasted raw into the list, so it may be a keyed or a positional decision. An empty tail
// drops exam, which the reader must refuse.
std::string summary(const std::string& top, const std::string& tail = R"(,"exam":false)") {
  return R"({"hands":1,"bb100":0.0,"cnt_g":0,"cnt_y":0,"cnt_r":0,"ev_total":0.0,"has_ev":false,"top":[)" + top +
         R"(],"street_ev":[["翻前",0.5]],"range":[{"pos":"BB","n":1,"vpip":0,"pfr":0}],"leaks":[["y","t","d"]])" + tail + "}";
}

std::string session(const std::string& summary_text, const std::string& hand_text) {
  return R"({"saved_at":1700000000,"summary":)" + summary_text + R"(,"hand_log":[)" + hand_text + "]}";
}
// Changes the decision while the hand stays sound, so a refusal can come from the decision alone;
// with_hand does the reverse.
std::string with_decision(const std::string& d) { return session(summary(d), kSoundHand); }
std::string with_hand(const std::string& h) { return session(summary(kGraded), h); }

struct ReadCase {
  const char* name;
  std::string text;
  bool reads;
};

TEST(ReadSavedSession, AcceptsAndRefuses) {
  std::string deep_ok = "[", deep_bad = "[";
  // One bracket from the line above plus 125 here makes 126; with the session's own object that is
  // 127 levels. The other string ends up at 127 brackets and 128 levels, and the closers below
  // match those counts.
  for (int i = 0; i < 125; ++i) deep_ok += "[";
  for (int i = 0; i < 126; ++i) deep_bad += "[";
  std::string deep_ok_close(126, ']'), deep_bad_close(127, ']');
  const std::string sound = session(summary(kGraded), kSoundHand);

  // Limits follow the width of the field: 4294967295 fits 32 bits and 4294967296 does not, and
  // 18446744073709551615 is the last 64-bit value. Card codes are held to 0..255 and not to the
  // deck, so 255 reads here although the live table refuses it as a card. An integer may stand for
  // a floating value (12 for pot_bb), but 3.0 or 1e2 may not stand for a hand number.
  const std::vector<ReadCase> cases = {
      {"sound session", sound, true},
      {"leading whitespace and trailing line feed", " \t\r\n" + sound + "\n", true},
      {"trailing character", sound + "x", false},
      {"trailing second value", sound + " {}", false},
      {"byte-order mark", "\xEF\xBB\xBF" + sound, false},
      {"not an object or array", "17", false},
      {"empty text", "", false},
      // Nesting: the outer object is the first level; 127 levels read, 128 do not.
      {"unknown member nested 127 deep",
       R"({"saved_at":1,"summary":)" + summary(kGraded) + R"(,"hand_log":[],"x":)" + deep_ok + deep_ok_close + "}", true},
      {"unknown member nested 128 deep",
       R"({"saved_at":1,"summary":)" + summary(kGraded) + R"(,"hand_log":[],"x":)" + deep_bad + deep_bad_close + "}",
       false},
      // Members by key.
      {"unknown member of any value", session(summary(decision(R"(,"auto":false,"zz":{"a":[1,null]})")), kSoundHand),
       true},
      {"decision without its optional members", with_decision(decision(R"(,"auto":false)")), true},
      {"decision without auto", with_decision(decision(R"(,"verdict":"g")")), false},
      {"key differing only in case", with_decision(decision(R"(,"Auto":false)")), false},
      {"repeated member", with_decision(decision(R"(,"auto":false,"auto":false)")), false},
      {"repeated member of the session", R"({"saved_at":1,"saved_at":1,"summary":)" + summary(kGraded) + R"(,"hand_log":[]})",
       false},
      {"summary without exam", session(summary(kGraded, ""), kSoundHand), false},
      {"summary with exam null", session(summary(kGraded, R"(,"exam":null)"), kSoundHand), false},
      {"hand without result_bb and worst", with_hand(hand(R"(,"verdict":"g")")), true},
      {"hand with result_bb null", with_hand(hand(R"(,"result_bb":null,"verdict":"g")")), true},
      {"hand with verdict null", with_hand(hand(R"(,"result_bb":1.0,"verdict":null)")), false},
      {"hand without verdict", with_hand(hand(R"(,"result_bb":1.0)")), false},
      // Numbers.
      {"hand_no written 3.0", with_hand(R"({"hand_no":3.0)" + kHand.substr(11) + R"(,"verdict":"g"})"), false},
      {"hand_no written 1e2", with_hand(R"({"hand_no":1e2)" + kHand.substr(11) + R"(,"verdict":"g"})"), false},
      {"hand_no negative", with_hand(R"({"hand_no":-1)" + kHand.substr(11) + R"(,"verdict":"g"})"), false},
      {"hand_no past 32 bits", with_hand(R"({"hand_no":4294967296)" + kHand.substr(11) + R"(,"verdict":"g"})"), false},
      {"hand_no at 32 bits", with_hand(R"({"hand_no":4294967295)" + kHand.substr(11) + R"(,"verdict":"g"})"), true},
      {"saved_at at 64 bits", R"({"saved_at":18446744073709551615,"summary":)" + summary(kGraded) + R"(,"hand_log":[]})",
       true},
      {"saved_at past 64 bits", R"({"saved_at":18446744073709551616,"summary":)" + summary(kGraded) + R"(,"hand_log":[]})",
       false},
      {"pot_bb as an integer", with_hand(R"({"hand_no":1,"pos":"BB","hole":[],"streets":[],"pot_bb":12,"ev":0,"verdict":"g"})"),
       true},
      {"pot_bb as a string", with_hand(R"({"hand_no":1,"pos":"BB","hole":[],"streets":[],"pot_bb":"12","ev":0,"verdict":"g"})"),
       false},
      {"card code 255", with_hand(R"({"hand_no":1,"pos":"BB","hole":[255],"streets":[],"pot_bb":1,"ev":0,"verdict":"g"})"),
       true},
      {"card code 256", with_hand(R"({"hand_no":1,"pos":"BB","hole":[256],"streets":[],"pot_bb":1,"ev":0,"verdict":"g"})"),
       false},
      {"confidence as an integer", with_decision(decision(R"(,"auto":false,"confidence":1)")), true},
      {"bool written 1", with_decision(decision(R"(,"auto":1)")), false},
      // Characters.
      {"verdict of two characters", with_decision(decision(R"(,"verdict":"gy","auto":false)")), false},
      {"empty verdict", with_decision(decision(R"(,"verdict":"","auto":false)")), false},
      {"verdict as a \\u escape", with_decision(decision(R"(,"verdict":"\u0067","auto":false)")), true},
      {"verdict of one Chinese character", with_decision(decision(R"(,"verdict":"优","auto":false)")), true},
      {"leak severity empty", session(R"({"hands":1,"bb100":0.0,"cnt_g":0,"cnt_y":0,"cnt_r":0,"ev_total":0.0,"has_ev":false,)"
                                      R"("top":[],"street_ev":[],"range":[],"leaks":[["","t","d"]],"exam":false})",
                                      kSoundHand),
       false},
      // Positional forms.
      {"decision of 11 elements", with_decision(kDecisionArray11), true},
      {"decision of 12 elements", with_decision(R"([1,0,"翻前","BB","过牌","A♠ K♠","",0,"g",0.5,false,0.85])"), true},
      {"decision of 10 elements", with_decision(R"([1,0,"翻前","BB","过牌","A♠ K♠","",0,"g",0.5])"), false},
      {"decision of 13 elements", with_decision(R"([1,0,"翻前","BB","过牌","A♠ K♠","",0,"g",0.5,false,0.85,1])"), false},
      {"hand of 9 elements", with_hand(R"([1,"BB",[1,2],[],1.5,null,null,"g",0.0])"), true},
      {"hand of 8 elements", with_hand(R"([1,"BB",[1,2],[],1.5,null,null,"g"])"), false},
      {"hand of 10 elements", with_hand(R"([1,"BB",[1,2],[],1.5,null,null,"g",0.0,1])"), false},
      {"street log of 2 elements", with_hand(R"([1,"BB",[1,2],[["翻前",[]]],1.5,null,null,"g",0.0])"), false},
      {"street action of 2 elements", with_hand(R"([1,"BB",[],[["翻前",[],[["你·BB","过牌"]]]],1.5,null,null,"g",0.0])"),
       false},
      {"street action as an object",
       with_hand(R"([1,"BB",[],[["翻前",[],[{"actor":"a","text":"b","by_user":true}]]],1.5,null,null,"g",0.0])"), false},
      {"range row of 3 elements", session(R"({"hands":1,"bb100":0.0,"cnt_g":0,"cnt_y":0,"cnt_r":0,"ev_total":0.0,)"
                                          R"("has_ev":false,"top":[],"street_ev":[],"range":[["BB",1,0]],"leaks":[],"exam":false})",
                                          kSoundHand),
       false},
      {"summary of 11 elements", session(R"([1,0.0,0,0,0,0.0,false,[],[],[],[]])", kSoundHand), false},
      {"session of 2 elements", "[1," + summary(kGraded) + "]", false},
      {"session of 4 elements", "[1," + summary(kGraded) + ",[],1]", false},
      {"hand list as null", R"({"saved_at":1,"summary":)" + summary(kGraded) + R"(,"hand_log":null})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = read_saved_session(c.text);
    // A wrong result prints the reader's error, or "read" when the text should have been refused.
    EXPECT_EQ(r.ok(), c.reads) << (r.ok() ? std::string("read") : r.error());
    // The optional-returning reader must agree with the one that reports errors.
    EXPECT_EQ(parse_saved_session(c.text).has_value(), c.reads);
  }
}

// Absent on reading and null on writing are one state, so a rewrite fills in the missing members;
// the unknown member extra is not kept.
TEST(ReadSavedSession, MissingOptionalMembersAreWrittenBackAsNull) {
  const auto r = read_saved_session(session(summary(decision(R"(,"auto":false,"extra":[1,2])")), hand(R"(,"verdict":"g")")));
  ASSERT_TRUE(r.ok()) << r.error();
  const DecisionRec& d = r->summary.top[0];
  EXPECT_FALSE(d.verdict.has_value());
  EXPECT_FALSE(d.ev.has_value());
  EXPECT_FALSE(d.confidence.has_value());
  EXPECT_FALSE(r->hand_log[0].result_bb.has_value());
  const std::string again = write_saved_session(*r);
  EXPECT_NE(again.find(R"("verdict":null,"ev":null,"auto":false,"confidence":null)"), std::string::npos);
  EXPECT_NE(again.find(R"("result_bb":null,"worst":null)"), std::string::npos);
  EXPECT_EQ(again.find("extra"), std::string::npos);
}

TEST(ReadSavedSession, ValuesOfTheLenientForms) {
  const auto a = read_saved_session(with_decision(kDecisionArray11));
  ASSERT_TRUE(a.ok());
  EXPECT_FALSE(a->summary.top[0].confidence.has_value());
  EXPECT_EQ(a->summary.top[0].ev, 0.5);

  const auto u = read_saved_session(with_decision(decision(R"(,"verdict":"\u0067","auto":false)")));
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u->summary.top[0].verdict, U'g');

  const auto p = read_saved_session(
      with_hand(R"({"hand_no":1,"pos":"BB","hole":[],"streets":[],"pot_bb":12,"ev":0,"verdict":"g"})"));
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->hand_log[0].pot_bb, 12.0);
  // 12 read as an integer is a double afterwards and is written with its decimal point.
  EXPECT_NE(write_saved_session(*p).find(R"("pot_bb":12.0)"), std::string::npos);

  // A key that differs only in case is skipped: the optional member it resembles stays absent.
  const auto k = read_saved_session(with_decision(decision(R"(,"Verdict":"r","auto":false)")));
  ASSERT_TRUE(k.ok());
  EXPECT_FALSE(k->summary.top[0].verdict.has_value());

  // The cloud copy's widened confidence reads back as the same 32-bit value.
  const auto c = read_saved_session(with_decision(decision(R"(,"auto":false,"confidence":0.8500000238418579)")));
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c->summary.top[0].confidence, 0.85f);
}

// A verdict must be one character, so this long one is refused. The error has to name the member
// but must not quote its value, so that a message can be logged without carrying session contents.
TEST(ReadSavedSession, ErrorNamesThePlaceNotTheText) {
  const auto r = read_saved_session(with_hand(hand(R"(,"result_bb":1.0,"verdict":"secret-token-text")")));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().find("secret-token-text"), std::string::npos) << r.error();
  EXPECT_NE(r.error().find("verdict"), std::string::npos) << r.error();
}

}  // namespace
}  // namespace quarro
