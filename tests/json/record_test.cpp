// The declarative record layer: object and positional forms, field kinds, every member codec, tagged
// enums and unions, and the error texts (where, never what).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/json.hpp"

namespace quarro::testrec {

namespace json = quarro::json;
using ::testing::HasSubstr;
using ::testing::Not;

enum class Street { Preflop, Flop, Turn, River };
// Looked up through the Tag argument, so it must stay in the namespace of Street. The order of the
// pairs is the order in which an unknown variant error lists the tags, and matching is
// case-sensitive: "Flop" is refused.
inline auto json_tags(json::Tag<Street>) {
  return json::tags(std::pair{Street::Preflop, "preflop"}, std::pair{Street::Flop, "flop"},
                    std::pair{Street::Turn, "turn"}, std::pair{Street::River, "river"});
}

// Shaped like a decision of the practice table: required members, members that may be missing from
// an object but hold their place in an array, and a trailing member that an array may leave out.
struct Decision {
  std::uint32_t hand_no = 0;
  Street street = Street::Preflop;
  std::string act_text;
  // Read from a string of exactly one character; an empty optional is written as null.
  std::optional<char> verdict;
  std::optional<double> ev;
  std::optional<float> confidence;
};
// The order here fixes both the written order and the places in the positional form, so moving a
// line changes what an existing array means. The three kinds differ in what may be missing: field
// must be present, optional_field may be missing from an object, and defaulted may also be left
// off the end of an array.
inline auto json_fields(json::Tag<Decision>) {
  return json::fields(json::field("hand_no", &Decision::hand_no), json::field("street", &Decision::street),
                      json::field("act_text", &Decision::act_text),
                      json::optional_field("verdict", &Decision::verdict),
                      json::optional_field("ev", &Decision::ev),
                      json::defaulted("confidence", &Decision::confidence));
}

struct Hand {
  std::uint64_t hand_no = 0;
  std::vector<std::uint8_t> hole;
  std::vector<Decision> decisions;
  std::optional<std::string> note;  // required key, may be null
};
// No member is defaulted, so an array must hold exactly four elements. Declaring note with field
// rather than optional_field is what makes its key required although the member is an optional.
inline auto json_fields(json::Tag<Hand>) {
  return json::fields(json::field("hand_no", &Hand::hand_no), json::field("hole", &Hand::hole),
                      json::field("decisions", &Hand::decisions), json::field("note", &Hand::note));
}

// Every member may be missing; the defaults are those of a value-initialised record.
struct Prefs {
  bool toasts = true;
  std::uint8_t seats = 6;
  std::string level = "skilled";
  std::optional<double> rating;
};
// The leading string replaces the type's own name in error texts. As all members are defaulted,
// both {} and [] give a complete record.
inline auto json_fields(json::Tag<Prefs>) {
  return json::fields("Preferences", json::defaulted("toasts", &Prefs::toasts),
                      json::defaulted("seats", &Prefs::seats), json::defaulted("level", &Prefs::level),
                      json::defaulted("rating", &Prefs::rating));
}

// Needed by the whole-record and whole-vector comparisons below. A member added to Decision must
// be added here too, or a difference in it would go unnoticed. Floats are compared exactly, so a
// round trip has to give back the same bits for ordinary numbers.
bool operator==(const Decision& a, const Decision& b) {
  return a.hand_no == b.hand_no && a.street == b.street && a.act_text == b.act_text && a.verdict == b.verdict &&
         a.ev == b.ev && a.confidence == b.confidence;
}

// Tagged union: alternatives with and without members.
struct Fold {};
inline const char* json_variant_tag(json::Tag<Fold>) { return "Fold"; }
struct BetTo {
  std::uint64_t to = 0;
};
inline const char* json_variant_tag(json::Tag<BetTo>) { return "BetTo"; }
inline auto json_fields(json::Tag<BetTo>) { return json::fields(json::field("to", &BetTo::to)); }
struct Action {
  std::variant<Fold, BetTo> v;
};
// The tag is stored under "t" in an object and is the first element of an array, as in
// ["BetTo",300].
inline auto json_union(json::Tag<Action>) { return json::tagged_union("t", &Action::v); }

struct StreetDealt {
  std::uint64_t hand_no = 0;
  std::string street;
  std::uint8_t card = 0;
};
inline const char* json_variant_tag(json::Tag<StreetDealt>) { return "street_dealt"; }
// With every member defaulted, the tag alone is a complete event: {"type":"street_dealt"} and
// ["street_dealt"] both read, with hand_no 0.
inline auto json_fields(json::Tag<StreetDealt>) {
  return json::fields(json::defaulted("hand_no", &StreetDealt::hand_no),
                      json::defaulted("street", &StreetDealt::street), json::defaulted("card", &StreetDealt::card));
}
struct ActionTaken {
  std::uint64_t hand_no = 0;
  std::uint8_t seat = 0;
  Action action;
  bool is_allin = false;
};
inline const char* json_variant_tag(json::Tag<ActionTaken>) { return "action_taken"; }
// action is required and stands third, so an array needs the tag and three more elements; is_allin
// after it may be left out. In an object hand_no and seat may be missing too, as they are found by
// key.
inline auto json_fields(json::Tag<ActionTaken>) {
  return json::fields(json::defaulted("hand_no", &ActionTaken::hand_no), json::defaulted("seat", &ActionTaken::seat),
                      json::field("action", &ActionTaken::action),
                      json::defaulted("is_allin", &ActionTaken::is_allin));
}
struct GameEvent {
  std::variant<StreetDealt, ActionTaken> v;
};
// The order of the alternatives in the variant gives the index the tests check and the order of
// the tags in an unknown variant error.
inline auto json_union(json::Tag<GameEvent>) { return json::tagged_union("type", &GameEvent::v); }

// A type of its own with a hand-written codec: a card written as its two-letter text.
struct Card {
  std::uint8_t code = 0;
};
}  // namespace quarro::testrec

// Placed outside testrec because a specialisation must be declared in a namespace that encloses
// the template it specialises. It must also come before WithCards is first read or written, since
// that use instantiates the codec for Card.
template <>
struct quarro::json::Codec<quarro::testrec::Card> {
  // Follows the codec contract: true once out is filled, otherwise the result of a ctx call that
  // records the error. The caller adds the path, so a bad second card is reported under cards[1].
  static bool read(const Value& v, quarro::testrec::Card& out, ReadContext& ctx) {
    // Must come before get_ref, which asks for the value as a string. The second argument becomes
    // the "expected" part of the message.
    if (!v.is_string()) return ctx.invalid_type(v, "a card text");
    const std::string& s = v.get_ref<const std::string&>();
    if (s.size() != 2) return ctx.invalid_value("not a card", "a card text");
    // The digit counts in fours and the letter adds 0 to 3, so "3d" gives 3 * 4 + 3 = 15.
    out.code = static_cast<std::uint8_t>((s[0] - '0') * 4 + (s[1] - 'a'));
    return true;
  }
  // Both writers go through text, so the file form and the value form of a card cannot drift
  // apart.
  static void write(Writer& w, const quarro::testrec::Card& c) { w.string(text(c)); }
  static Value to_value(const quarro::testrec::Card& c) { return Value(text(c)); }
  // Undoes the sum in read: 15 / 4 = 3 gives '3' and 15 % 4 = 3 gives 'd'. The braces build a
  // string from a list of two characters.
  static std::string text(const quarro::testrec::Card& c) {
    return {static_cast<char>('0' + c.code / 4), static_cast<char>('a' + c.code % 4)};
  }
};

namespace quarro::testrec {

// Holds one member for each kind of container or special codec. All are defaulted below, so a test
// can give just the member it is about.
struct WithCards {
  std::vector<Card> cards;
  std::map<std::string, std::int32_t> counts;
  std::array<std::uint8_t, 2> pair{};
  std::tuple<std::string, double, bool> triple;
  std::pair<std::string, double> street_ev;
  // Takes JSON of any shape unchanged, though an object with a repeated key inside is refused.
  json::Value extra;
  // Holds one whole code point, so unlike a char member it can take a character that needs several
  // bytes in UTF-8.
  char32_t symbol = U'g';
};
inline auto json_fields(json::Tag<WithCards>) {
  return json::fields(json::defaulted("cards", &WithCards::cards), json::defaulted("counts", &WithCards::counts),
                      json::defaulted("pair", &WithCards::pair), json::defaulted("triple", &WithCards::triple),
                      json::defaulted("street_ev", &WithCards::street_ev), json::defaulted("extra", &WithCards::extra),
                      json::defaulted("symbol", &WithCards::symbol));
}

// ---------------------------------------------------------------------------------------------

TEST(RecordRead, ObjectAndPositionalFormsGiveTheSameRecord) {
  // The expected record is built once, and four texts must give it: members in declared order, in
  // reverse order, with unknown members mixed in, and as an array. Every optional is filled, so
  // one that is silently skipped shows up.
  Decision want;
  want.hand_no = 7;
  want.street = Street::Turn;
  want.act_text = "跟注 40";
  want.verdict = 'y';
  want.ev = -1.5;
  // The f suffix matters: the member is a float, and 0.85 rounded to float is not equal to the
  // double 0.85.
  want.confidence = 0.85f;
  const char* forms[] = {
      R"({"hand_no":7,"street":"turn","act_text":"跟注 40","verdict":"y","ev":-1.5,"confidence":0.85})",
      R"({"confidence":0.85,"ev":-1.5,"verdict":"y","act_text":"跟注 40","street":"turn","hand_no":7})",
      (R"({"hand_no":7,"unknown":{"deep":[1,2,{"x":null}]},"street":"turn","act_text":"跟注 40",)"
       R"("verdict":"y","ev":-1.5,"confidence":0.85,"zzz":"skipped"})"),
      R"([7,"turn","跟注 40","y",-1.5,0.85])",
  };
  for (const char* text : forms) {
    auto r = json::read<Decision>(text);
    ASSERT_TRUE(r.ok()) << text << " -> " << r.error();
    EXPECT_EQ(*r, want) << text;
  }
}

TEST(RecordRead, MissingAndOmittedMembers) {
  // The three optionals are the expected members of a text that reads; in rows where ok is false
  // they are left empty and not looked at.
  struct Case {
    const char* text;
    bool ok;
    std::optional<char> verdict;
    std::optional<double> ev;
    std::optional<float> confidence;
  };
  // Decision has six members and just the last is defaulted, so arrays of five or six elements
  // read. Four fail although verdict and ev may be null, because in an array they must still hold
  // their places, and seven fail as too long.
  const Case cases[] = {
      // An object may leave out the members that may be missing.
      {R"({"hand_no":1,"street":"flop","act_text":"x"})", true, {}, {}, {}},
      {R"({"hand_no":1,"street":"flop","act_text":"x","verdict":null,"ev":null,"confidence":null})", true, {}, {}, {}},
      {R"({"hand_no":1,"street":"flop","act_text":"x","ev":2})", true, {}, 2.0, {}},
      // An array must hold every member up to the trailing defaulted one.
      {R"([1,"flop","x",null,null])", true, {}, {}, {}},
      {R"([1,"flop","x","g",0.5,null])", true, 'g', 0.5, {}},
      {R"([1,"flop","x",null])", false, {}, {}, {}},
      {R"([1,"flop","x"])", false, {}, {}, {}},
      {R"([])", false, {}, {}, {}},
      {R"([1,"flop","x",null,null,null,null])", false, {}, {}, {}},
      // Required members.
      {R"({"street":"flop","act_text":"x"})", false, {}, {}, {}},
      {R"({"hand_no":1,"act_text":"x"})", false, {}, {}, {}},
      {R"({"hand_no":1,"street":"flop","act_text":null})", false, {}, {}, {}},
  };
  for (const auto& c : cases) {
    auto r = json::read<Decision>(c.text);
    // Must be an ASSERT: the record is dereferenced below when ok is true, which needs a
    // successful read.
    ASSERT_EQ(r.ok(), c.ok) << c.text << (r.ok() ? "" : " -> " + r.error());
    if (!c.ok) continue;
    EXPECT_EQ(r->verdict, c.verdict) << c.text;
    EXPECT_EQ(r->ev, c.ev) << c.text;
    EXPECT_EQ(r->confidence, c.confidence) << c.text;
  }
}

// The counterpart of Decision's optional_field members: the type is optional in both, but the way
// the member is declared decides whether a missing key is an error.
TEST(RecordRead, RequiredOptionalMemberMustBePresentButMayBeNull) {
  EXPECT_TRUE(json::read<Hand>(R"({"hand_no":1,"hole":[],"decisions":[],"note":null})").ok());
  auto r = json::read<Hand>(R"({"hand_no":1,"hole":[],"decisions":[]})");
  ASSERT_FALSE(r.ok());
  EXPECT_THAT(r.error(), HasSubstr("missing field `note`"));
  EXPECT_THAT(r.error(), HasSubstr("Hand"));
}

TEST(RecordRead, DefaultsComeFromTheValueInitialisedRecord) {
  // An empty object, an empty array and an object with nothing but an unknown key all leave every
  // member unread, so the initialisers in Prefs supply the values.
  const char* texts[] = {"{}", "[]", R"({"other":1})"};
  for (const char* text : texts) {
    auto r = json::read<Prefs>(text);
    ASSERT_TRUE(r.ok()) << text << " -> " << r.error();
    EXPECT_TRUE(r->toasts);
    EXPECT_EQ(r->seats, 6);
    EXPECT_EQ(r->level, "skilled");
    EXPECT_FALSE(r->rating.has_value());
  }
  // An array may stop early when all the members left are defaulted. The two elements fill toasts
  // and seats by position, while level keeps its initial value.
  auto partial = json::read<Prefs>(R"([false, 9])");
  ASSERT_TRUE(partial.ok()) << partial.error();
  EXPECT_FALSE(partial->toasts);
  EXPECT_EQ(partial->seats, 9);
  EXPECT_EQ(partial->level, "skilled");
}

TEST(RecordRead, ErrorTextsSayWhatAndWhere) {
  struct Case {
    const char* text;
    std::vector<const char*> parts;
  };
  // A path leads from the root to the failing value, with list positions counted from 0: the 300
  // is the third hole card, hence hole[2]. An error about the root itself has no path. Text in the
  // parts is matched as a substring, so wording that is not listed here may change freely.
  const Case cases[] = {
      {R"("hand")", {"invalid type: string, expected struct Hand"}},
      {R"(null)", {"invalid type: null, expected struct Hand"}},
      {R"({"hole":[],"decisions":[],"note":null})", {"missing field `hand_no` in struct Hand"}},
      {R"([1,[],[]])", {"invalid length 3, expected struct Hand with 4 elements"}},
      {R"([1,[],[],null,5])", {"invalid length 5, expected struct Hand with 4 elements"}},
      {R"({"hand_no":1,"hole":[1,2,300],"decisions":[],"note":null})",
       {"hole[2]: ", "out of range", "unsigned 8-bit integer"}},
      {R"({"hand_no":1,"hole":[],"note":null,"decisions":[)"
       R"({"hand_no":1,"street":"flop","act_text":"a"},)"
       R"({"hand_no":1,"street":"flop","act_text":"a"},)"
       R"({"hand_no":1,"street":"Flop","act_text":"a"}]})",
       {"decisions[2].street: unknown variant, expected one of `preflop`, `flop`, `turn`, `river`"}},
      {R"({"hand_no":1,"hole":[],"note":null,"decisions":[[1,"flop"]]})",
       {"decisions[0]: invalid length 2, expected struct Decision with 6 elements"}},
      {R"({"hand_no":1,"hole":[],"note":null,"decisions":[{"hand_no":1,"street":"flop","act_text":"a","verdict":"gy"}]})",
       {"decisions[0].verdict: "}},
      {R"({"hand_no":1,"hole":{},"decisions":[],"note":null})", {"hole: invalid type: object, expected a list"}},
      {R"({"hand_no":-1,"hole":[],"decisions":[],"note":null})", {"hand_no: ", "negative"}},
  };
  for (const auto& c : cases) {
    auto r = json::read<Hand>(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    // All parts of a row must occur, in whatever order, which lets a row check the path and the
    // reason without fixing the words between them.
    for (const char* part : c.parts) EXPECT_THAT(r.error(), HasSubstr(part)) << c.text;
  }
}

TEST(RecordRead, ErrorFromTextCarriesLineAndColumnOfTheValue) {
  const std::string text = "{\n  \"hand_no\": 1,\n  \"hole\": [1, 2],\n  \"decisions\": [],\n  \"note\": 5\n}";
  auto r = json::read<Hand>(text);
  ASSERT_FALSE(r.ok());
  EXPECT_THAT(r.error(), HasSubstr("note: invalid type: integer"));
  EXPECT_THAT(r.error(), HasSubstr("line 5 column 11"));
  // Where the last of a repeated key wins, the error points at that last value.
  json::ReadOptions last;
  last.last_duplicate_wins = true;
  auto dup = json::read<Prefs>("{\"seats\": 1,\n \"seats\": \"x\"}", last);
  ASSERT_FALSE(dup.ok());
  EXPECT_THAT(dup.error(), HasSubstr("seats: invalid type: string"));
  EXPECT_THAT(dup.error(), HasSubstr("line 2 column 11"));
  // A value built in code has no source text, so the error can give no line. The empty array fails
  // because Hand needs four elements.
  auto direct = json::from_value<Hand>(json::Value::array());
  ASSERT_FALSE(direct.ok());
  EXPECT_THAT(direct.error(), Not(HasSubstr("line")));
}

TEST(RecordRead, ErrorTextNeverQuotesTheInput) {
  // Values that could be secrets must not show up in any error, whatever went wrong.
  const char* secret = "eyJSECRETTOKEN";
  // The marker is put wherever input could leak into a message: as a value of the wrong type, an
  // enum tag, an unknown key before a syntax error, a string with a raw control character or bad
  // UTF-8, a list item, and text after the end. Each row must fail at its own stage, and none may
  // show the marker.
  const std::string texts[] = {
      std::string(R"({"hand_no":")") + secret + R"(","hole":[],"decisions":[],"note":null})",
      std::string(R"({"hand_no":1,"hole":[],"decisions":[],"note":[")") + secret + R"("]})",
      std::string(R"({"hand_no":1,"hole":[],"decisions":[{"hand_no":1,"street":")") + secret +
          R"(","act_text":"a"}],"note":null})",
      std::string(R"({"hand_no":1,"hole":[],"decisions":[],"note":null,")") + secret + R"(":)",
      std::string(R"({"hand_no":1,"hole":[],"decisions":[],"note":")") + secret + "\x01\"}",
      std::string(R"({"hand_no":1,"hole":[],"decisions":[],"note":")") + secret + "\xC0\xAF\"}",
      std::string(R"({"hand_no":1,"hole":[")") + secret + R"("],"decisions":[],"note":null})",
      std::string(R"({"hand_no":1,"hole":[],"decisions":[],"note":null} )") + secret,
      std::string(R"({"a":")") + secret + R"(","a":1})",
  };
  for (const auto& text : texts) {
    auto r = json::read<Hand>(text);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_THAT(r.error(), Not(HasSubstr("SECRET"))) << text;
  }
  // A map key from the input is not shown in the path either.
  auto map_key = json::read<WithCards>(std::string(R"({"counts":{")") + secret + R"(":"1"}})");
  // The value "1" is a string where a number is wanted. The path stands in an asterisk for the
  // key, as in counts.*, because map keys come from the input while member names come from the
  // code.
  ASSERT_FALSE(map_key.ok());
  EXPECT_THAT(map_key.error(), Not(HasSubstr("SECRET")));
  // A repeated key in a map is an error as well, and its text must leave the key out, unlike the
  // duplicate field error for a record, which names the member.
  auto map_dup = json::read<WithCards>(std::string(R"({"counts":{")") + secret + R"(":1,")" + secret + R"(":1}})");
  ASSERT_FALSE(map_dup.ok());
  EXPECT_THAT(map_dup.error(), Not(HasSubstr("SECRET")));
}

TEST(RecordRead, RepeatedMemberKeyFailsButRepeatedUnknownKeyIsSkipped) {
  // By default a second copy of a known member is refused instead of one silently overriding the
  // other.
  auto dup_member = json::read<Prefs>(R"({"level":"novice","level":"pro"})");
  ASSERT_FALSE(dup_member.ok());
  EXPECT_THAT(dup_member.error(), HasSubstr("duplicate field `level`"));
  // Equal values are no excuse.
  EXPECT_FALSE(json::read<Prefs>(R"({"seats":6,"seats":6})").ok());
  // Nested records are checked too.
  EXPECT_FALSE(json::read<Hand>(R"({"hand_no":1,"hole":[],"note":null,"decisions":[)"
                                R"({"hand_no":1,"street":"flop","act_text":"a","ev":1,"ev":2}]})")
                   .ok());
  // An unknown key has no member to conflict over, so its repetition does not matter and seats
  // between the two copies is still read.
  auto dup_unknown = json::read<Prefs>(R"({"x":1,"seats":8,"x":2})");
  ASSERT_TRUE(dup_unknown.ok()) << dup_unknown.error();
  EXPECT_EQ(dup_unknown->seats, 8);
  // Network frames let the last one win.
  json::ReadOptions last;
  last.last_duplicate_wins = true;
  auto wins = json::read<Prefs>(R"({"level":"novice","level":"pro"})", last);
  ASSERT_TRUE(wins.ok()) << wins.error();
  EXPECT_EQ(wins->level, "pro");
  // A passed-through value or a map with a repeated key inside fails too: it cannot hold both.
  EXPECT_FALSE(json::read<WithCards>(R"({"extra":{"k":1,"k":2}})").ok());
  // An ordinary std::map member refuses a repeated key by default; LastKeyMap below is the type
  // that accepts it.
  EXPECT_FALSE(json::read<WithCards>(R"({"counts":{"k":1,"k":2}})").ok());
  EXPECT_TRUE(json::read<WithCards>(R"({"extra":{"k":1,"j":2}})").ok());
}

// Files written by other tools may repeat a map key: LastKeyMap keeps the last value, while a
// repeated member of a record in it still fails.
struct Lenient {
  json::LastKeyMap<json::Value> loose;
  json::LastKeyMap<Prefs> prefs;
  // Comes after the two maps so that a test can check that a duplicate found inside a dropped map
  // value is not blamed on a later object.
  Prefs after;
};
inline auto json_fields(json::Tag<Lenient>) {
  return json::fields(json::defaulted("loose", &Lenient::loose), json::defaulted("prefs", &Lenient::prefs),
                      json::defaulted("after", &Lenient::after));
}

TEST(RecordRead, LastKeyMapKeepsTheLastValue) {
  // Key "a" comes twice with "b" in between, so the map ends with two entries and "a" holds 9, not
  // the earlier 2.
  auto r = json::read<Lenient>(R"({"prefs":{"a":{"seats":2},"b":{"seats":4},"a":{"seats":9}}})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->prefs.size(), 2u);
  EXPECT_EQ(r->prefs.at("a").seats, 9);
  // The earlier value is dropped unread, whatever it held.
  auto dropped = json::read<Lenient>(R"({"prefs":{"a":"not prefs","a":{"seats":3}}})");
  ASSERT_TRUE(dropped.ok()) << dropped.error();
  EXPECT_EQ(dropped->prefs.at("a").seats, 3);
  // The leniency covers the keys of the map itself. The record kept under "a" still follows the
  // record rules, so its second seats is an error.
  EXPECT_FALSE(json::read<Lenient>(R"({"prefs":{"a":{"seats":2,"seats":3}}})").ok());
  // The member holding the map belongs to Lenient, an ordinary record, so giving prefs twice fails
  // even though both maps are empty.
  EXPECT_FALSE(json::read<Lenient>(R"({"prefs":{},"prefs":{}})").ok());
  // Objects inside a replaced value are gone; a later object in their place has no repeated key.
  for (int i = 0; i < 20; ++i) {
    // The first "a" contains a repeated seats but is replaced by 1, so its duplicate must vanish
    // with it and after must still read as 5. The same text is read many times so that a result
    // that varies between reads has more chances to show.
    auto later = json::read<Lenient>(
        R"({"loose":{"a":{"seats":1,"seats":2},"a":1},"after":{"seats":5}})");
    ASSERT_TRUE(later.ok()) << later.error();
    EXPECT_EQ(later->after.seats, 5);
  }
}

TEST(RecordRead, SyntaxErrorOfTheTextComesFirst) {
  auto r = json::read<Prefs>("{\"seats\": 6,}");
  ASSERT_FALSE(r.ok());
  // The comma promises another member, so the error is at the closing brace: it is the 13th
  // character.
  EXPECT_THAT(r.error(), HasSubstr("line 1 column 13"));
  // A byte order mark is not skipped, a second value after the first is refused, and an empty text
  // is not taken as an empty record.
  EXPECT_FALSE(json::read<Prefs>("\xEF\xBB\xBF{}").ok());
  EXPECT_FALSE(json::read<Prefs>("{} {}").ok());
  EXPECT_FALSE(json::read<Prefs>("").ok());
}

// ---------------------------------------------------------------------------------------------
// Scalars

template <class T>
std::optional<T> scalar(const std::string& text) {
  // Wraps the text in a one-element list so that the element goes through the codec for T. The
  // text must be valid JSON, because the parse result is unwrapped without a check; an empty
  // optional therefore means that the codec refused the value.
  auto r = json::from_value<std::vector<T>>(json::parse("[" + text + "]").value());
  if (!r.ok()) return std::nullopt;
  return r->at(0);
}

TEST(ScalarRead, IntegerRangesPerWidth) {
  // One column per integer width. An empty column means the text must be refused for that type,
  // not clamped or wrapped.
  struct Case {
    const char* text;
    std::optional<std::uint8_t> u8;
    std::optional<std::uint32_t> u32;
    std::optional<std::uint64_t> u64;
    std::optional<std::int8_t> i8;
    std::optional<std::int64_t> i64;
  };
  // The rows sit on both sides of each limit. 256 is one past a byte but fits the wider types, 128
  // is too large for a signed byte while -128 fits, and 18446744073709551615 fits just the
  // unsigned 64-bit column. The last rows show that the spelling counts: 5.0 is refused although
  // it is whole, but -0 reads as 0 even for unsigned types.
  const Case cases[] = {
      {"0", 0, 0u, 0ull, 0, 0},
      {"255", 255, 255u, 255ull, {}, 255},
      {"256", {}, 256u, 256ull, {}, 256},
      {"127", 127, 127u, 127ull, 127, 127},
      {"128", 128, 128u, 128ull, {}, 128},
      {"-128", {}, {}, {}, -128, -128},
      {"-129", {}, {}, {}, {}, -129},
      {"-1", {}, {}, {}, -1, -1},
      {"-0", 0, 0u, 0ull, 0, 0},
      {"4294967295", {}, 4294967295u, 4294967295ull, {}, 4294967295ll},
      {"4294967296", {}, {}, 4294967296ull, {}, 4294967296ll},
      {"18446744073709551615", {}, {}, 18446744073709551615ull, {}, {}},
      {"18446744073709551616", {}, {}, {}, {}, {}},
      {"9223372036854775807", {}, {}, 9223372036854775807ull, {}, 9223372036854775807ll},
      {"-9223372036854775808", {}, {}, {}, {}, std::numeric_limits<std::int64_t>::min()},
      {"-9223372036854775809", {}, {}, {}, {}, {}},
      // Whole values written as fractions or exponents are not integers.
      {"5.0", {}, {}, {}, {}, {}},
      {"1e3", {}, {}, {}, {}, {}},
      {"1E2", {}, {}, {}, {}, {}},
      {"6.5", {}, {}, {}, {}, {}},
      {"null", {}, {}, {}, {}, {}},
      {"\"5\"", {}, {}, {}, {}, {}},
      {"true", {}, {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scalar<std::uint8_t>(c.text), c.u8) << c.text;
    EXPECT_EQ(scalar<std::uint32_t>(c.text), c.u32) << c.text;
    EXPECT_EQ(scalar<std::uint64_t>(c.text), c.u64) << c.text;
    EXPECT_EQ(scalar<std::int8_t>(c.text), c.i8) << c.text;
    EXPECT_EQ(scalar<std::int64_t>(c.text), c.i64) << c.text;
  }
  // The widths without a column in the table are checked at their own limits, 65535 and 2147483647
  // being the largest values that fit.
  EXPECT_EQ(scalar<std::uint16_t>("65535"), std::optional<std::uint16_t>(65535));
  EXPECT_FALSE(scalar<std::uint16_t>("65536"));
  EXPECT_EQ(scalar<std::int32_t>("-2147483648"), std::optional<std::int32_t>(-2147483648));
  EXPECT_FALSE(scalar<std::int32_t>("2147483648"));
}

TEST(ScalarRead, IntegersFromValuesBuiltInCode) {
  // A value built with a plain int holds a signed integer; unsigned members still take it.
  json::Value v = {{"seats", 9}};
  auto r = json::from_value<Prefs>(v);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->seats, 9);
  // Taking signed values for unsigned members does not extend to negative ones, and the 9.0 below
  // fails because a value stored as floating point is not an integer, whatever its fraction.
  EXPECT_FALSE(json::from_value<Prefs>(json::Value{{"seats", -9}}).ok());
  EXPECT_FALSE(json::from_value<Prefs>(json::Value{{"seats", 9.0}}).ok());
}

TEST(ScalarRead, FloatsAndOtherKinds) {
  // A floating-point member also takes integer text, signed or unsigned; the reverse is refused.
  EXPECT_EQ(scalar<double>("12"), 12.0);
  EXPECT_EQ(scalar<double>("-12"), -12.0);
  // This integer has no exact double. Text and literal both round to the nearest one, 2 to the
  // power 64, so they compare equal.
  EXPECT_EQ(scalar<double>("18446744073709551615"), 18446744073709551615.0);
  EXPECT_EQ(scalar<double>("0.1"), 0.1);
  EXPECT_EQ(scalar<double>("1e3"), 1000.0);
  EXPECT_FALSE(scalar<double>("null"));
  EXPECT_FALSE(scalar<double>("\"1\""));
  EXPECT_EQ(scalar<float>("0.85"), 0.85f);
  EXPECT_EQ(scalar<float>("3"), 3.0f);
  // The largest finite float written out as a double must still be accepted, so the range check
  // has to include the limit itself.
  EXPECT_EQ(scalar<float>("3.4028234663852886e38"), std::numeric_limits<float>::max());
  // Beyond the float range it would become infinite, which could not be written back.
  EXPECT_FALSE(scalar<float>("1e39"));
  // Booleans are strict: neither 1 nor null is converted.
  EXPECT_EQ(scalar<bool>("true"), true);
  EXPECT_FALSE(scalar<bool>("1"));
  EXPECT_FALSE(scalar<bool>("null"));
  EXPECT_EQ(scalar<std::string>(R"("a\"b")"), std::string("a\"b"));
  EXPECT_FALSE(scalar<std::string>("null"));
  EXPECT_FALSE(scalar<std::string>("1"));
}

TEST(ScalarRead, OneCharacterStrings) {
  EXPECT_EQ(scalar<char>(R"("g")"), 'g');
  // Escapes are decoded before the length is checked, so six characters of source text count as
  // the single letter r.
  EXPECT_EQ(scalar<char>(R"("\u0072")"), 'r');
  EXPECT_FALSE(scalar<char>(R"("")"));
  EXPECT_FALSE(scalar<char>(R"("gy")"));
  // One visible character, but two bytes in UTF-8, so it does not fit a char.
  EXPECT_FALSE(scalar<char>(R"("é")"));
  // A number is refused even though 103 is the ASCII code of the letter g.
  EXPECT_FALSE(scalar<char>("103"));
  EXPECT_EQ(scalar<char32_t>(R"("好")"), U'好');
  // The surrogate pair joins into one code point: 0x3C * 0x400 + 0x389 + 0x10000 = 0x1F389.
  // Counting the two halves separately would wrongly refuse it.
  EXPECT_EQ(scalar<char32_t>(R"("\ud83c\udf89")"), U'\U0001F389');
  EXPECT_FALSE(scalar<char32_t>(R"("好的")"));
  EXPECT_FALSE(scalar<char32_t>(R"("")"));
}

// ---------------------------------------------------------------------------------------------
// Containers and custom codecs

TEST(ContainerRead, FixedLengthsAndMaps) {
  auto ok = json::read<WithCards>(
      R"({"cards":["0a","3d"],"counts":{"b":2,"a":1},"pair":[48,49],"triple":["t",1.5,true],)"
      R"("street_ev":["flop",-0.5],"extra":{"any":[1,"x",null]},"symbol":"r"})");
  ASSERT_TRUE(ok.ok()) << ok.error();
  ASSERT_EQ(ok->cards.size(), 2u);
  // The custom codec is applied to each list element: "3d" gives 3 * 4 + 3.
  EXPECT_EQ(ok->cards[1].code, 15);
  EXPECT_EQ(ok->counts, (std::map<std::string, std::int32_t>{{"a", 1}, {"b", 2}}));
  EXPECT_EQ(ok->pair, (std::array<std::uint8_t, 2>{48, 49}));
  EXPECT_EQ(ok->triple, std::make_tuple(std::string("t"), 1.5, true));
  EXPECT_EQ(ok->street_ev, std::make_pair(std::string("flop"), -0.5));
  EXPECT_EQ(ok->extra, json::Value({{"any", {1, "x", nullptr}}}));
  EXPECT_EQ(ok->symbol, U'r');

  struct Case {
    const char* text;
    const char* part;
  };
  // Arrays, pairs and tuples need their exact length, and a pair is reported as a tuple of 2
  // elements. Errors inside a tuple carry the position, as in triple[2], and those inside a map an
  // asterisk. In the counts row the quote that opens "1" is the 24th character, which gives column
  // 24.
  const Case bad[] = {
      {R"({"pair":[48]})", "pair: invalid length 1, expected an array of 2 elements"},
      {R"({"pair":[48,49,50]})", "pair: invalid length 3"},
      {R"({"triple":["t",1.5]})", "triple: invalid length 2, expected a tuple of 3 elements"},
      {R"({"triple":["t",1.5,1]})", "triple[2]: invalid type: integer, expected a boolean"},
      {R"({"street_ev":["flop"]})", "street_ev: invalid length 1, expected a tuple of 2 elements"},
      {R"({"counts":{"a":1,"key":"1"}})", "counts.*: invalid type: string, expected a signed 32-bit integer at line 1 column 24"},
      {R"({"counts":[]})", "counts: invalid type: array, expected a map"},
      {R"({"cards":["0a","zzz"]})", "cards[1]: invalid value: not a card"},
      {R"({"cards":null})", "cards: invalid type: null, expected a list"},
  };
  for (const auto& c : bad) {
    auto r = json::read<WithCards>(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_THAT(r.error(), HasSubstr(c.part)) << c.text;
  }
}

// ---------------------------------------------------------------------------------------------
// Tagged unions

TEST(UnionRead, ObjectAndPositionalForms) {
  // index is the position of the alternative in GameEvent's variant: 0 for StreetDealt, 1 for
  // ActionTaken.
  struct Case {
    const char* text;
    int index;
    std::uint64_t hand_no;
  };
  // In an array the tag comes first and the members follow in declared order; in an object the tag
  // may stand anywhere. Members that are left out read as their defaults, hence hand_no 0 in
  // several rows. Outer and inner unions choose their form separately, so an object may hold
  // ["BetTo",300] as its action.
  const Case cases[] = {
      {R"({"type":"street_dealt","hand_no":3,"street":"flop","card":38})", 0, 3},
      {R"(["street_dealt",3,"flop",38])", 0, 3},
      {R"({"card":38,"type":"street_dealt","hand_no":3,"extra":true})", 0, 3},
      {R"({"type":"street_dealt"})", 0, 0},
      {R"(["street_dealt"])", 0, 0},
      {R"(["action_taken",5,2,{"t":"BetTo","to":120}])", 1, 5},
      {R"({"type":"action_taken","action":{"t":"Fold"}})", 1, 0},
      {R"({"type":"action_taken","action":["BetTo",300]})", 1, 0},
  };
  for (const auto& c : cases) {
    auto r = json::read<GameEvent>(c.text);
    ASSERT_TRUE(r.ok()) << c.text << " -> " << r.error();
    // Must stop the test on a mismatch, because std::get throws when the variant holds another
    // alternative.
    ASSERT_EQ(static_cast<int>(r->v.index()), c.index) << c.text;
    if (c.index == 0) {
      EXPECT_EQ(std::get<0>(r->v).hand_no, c.hand_no) << c.text;
    } else {
      EXPECT_EQ(std::get<1>(r->v).hand_no, c.hand_no) << c.text;
    }
  }
  // The same event with all its elements: the fifth fills is_allin, which the shorter array in the
  // table leaves out.
  auto bet = json::read<GameEvent>(R"(["action_taken",5,2,{"t":"BetTo","to":120},true])");
  ASSERT_TRUE(bet.ok()) << bet.error();
  const auto& taken = std::get<ActionTaken>(bet->v);
  EXPECT_TRUE(taken.is_allin);
  ASSERT_TRUE(std::holds_alternative<BetTo>(taken.action.v));
  EXPECT_EQ(std::get<BetTo>(taken.action.v).to, 120u);
}

TEST(UnionRead, Errors) {
  struct Case {
    const char* text;
    const char* part;
  };
  // The lengths of a positional union count the tag, so ActionTaken with its four members has 5
  // elements. Three are too few because action is missing, and six are one too many. A bad tag is
  // reported under type in an object but under [0] in an array, and a failing member of a nested
  // union gets the full path, as in action.to.
  const Case cases[] = {
      {R"({"hand_no":3})", "missing field `type`"},
      {R"([])", "missing field `type`"},
      {R"({"type":0})", "type: invalid type: integer"},
      {R"([0])", "[0]: invalid type: integer"},
      {R"({"type":"STREET_DEALT"})", "type: unknown variant, expected one of `street_dealt`, `action_taken`"},
      {R"(["street"])", "[0]: unknown variant, expected one of"},
      {R"({"type":"street_dealt","type":"street_dealt"})", "duplicate field `type`"},
      {R"(["action_taken",5,2])", "invalid length 3, expected struct ActionTaken with 5 elements"},
      {R"(["action_taken",5,2,{"t":"Fold"},false,1])", "invalid length 6"},
      {R"({"type":"action_taken"})", "missing field `action`"},
      {R"({"type":"action_taken","action":{"t":"BetTo"}})", "action: missing field `to`"},
      {R"({"type":"action_taken","action":{"t":"BetTo","to":120.0}})", "action.to: invalid type: floating point"},
      {R"({"type":"action_taken","action":"Fold"})", "action: invalid type: string"},
      {R"({"type":"street_dealt","card":256})", "card: invalid value"},
      {R"(null)", "invalid type: null"},
      {R"("street_dealt")", "invalid type: string"},
  };
  for (const auto& c : cases) {
    auto r = json::read<GameEvent>(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_THAT(r.error(), HasSubstr(c.part)) << c.text;
  }
  // The unknown tag itself is never echoed: it could be anything, a token included.
  auto odd = json::read<GameEvent>(R"({"type":"eyJhbGciOiJIUzI1NiJ9.secret"})");
  // The message lists the accepted tags instead of the one received, which leaves enough to find
  // the mistake without repeating the input.
  ASSERT_FALSE(odd.ok());
  EXPECT_THAT(odd.error(), HasSubstr("unknown variant"));
  EXPECT_THAT(odd.error(), Not(HasSubstr("eyJ")));
}

TEST(UnionWrite, TagFirstThenMembersAndSortedAsValue) {
  // The written text puts the tag ahead of the members in both the event and its action. The value
  // form sorts all keys together, so there "type" comes last, after "seat".
  GameEvent e{ActionTaken{5, 2, Action{BetTo{1200}}, false}};
  EXPECT_EQ(json::write(e),
            R"({"type":"action_taken","hand_no":5,"seat":2,"action":{"t":"BetTo","to":1200},"is_allin":false})");
  EXPECT_EQ(json::dump(json::to_value(e)),
            R"({"action":{"t":"BetTo","to":1200},"hand_no":5,"is_allin":false,"seat":2,"type":"action_taken"})");
  EXPECT_EQ(json::write(Action{Fold{}}), R"({"t":"Fold"})");
  // Reading the text back shows that the tags written are the ones the reader matches, through
  // both levels of union.
  auto back = json::read<GameEvent>(json::write(e));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(std::get<BetTo>(std::get<ActionTaken>(back->v).action.v).to, 1200u);
}

// ---------------------------------------------------------------------------------------------
// Writing records

TEST(RecordWrite, DeclarationOrderAndSortedValue) {
  // verdict and confidence stay empty on purpose: empty optionals are written as null rather than
  // left out, so the text has the same six members for every decision.
  Decision d;
  d.hand_no = 3;
  d.street = Street::River;
  d.act_text = "弃牌";
  d.ev = 0.5;
  EXPECT_EQ(json::write(d),
            R"({"hand_no":3,"street":"river","act_text":"弃牌","verdict":null,"ev":0.5,"confidence":null})");
  EXPECT_EQ(json::dump(json::to_value(d)),
            R"({"act_text":"弃牌","confidence":null,"ev":0.5,"hand_no":3,"street":"river","verdict":null})");
  Hand h;
  h.hand_no = 9;
  h.hole = {48, 0};
  h.decisions = {d};
  // write_to appends, so what the buffer held before must still be in front. The nested decision
  // must give the same text as writing it by itself.
  std::string buffer = "prefix:";
  json::write_to(buffer, h);
  EXPECT_EQ(buffer, std::string("prefix:") + R"({"hand_no":9,"hole":[48,0],"decisions":[)" + json::write(d) +
                        R"(],"note":null})");
}

TEST(RecordWrite, FloatMembersInFileAndValueForms) {
  Decision d;
  // The writer uses the short form that gives the same float again, 0.85. The value form stores a
  // double, and the widened float prints as 0.8500000238418579, so the two forms differ in digits
  // but not in the float they stand for.
  d.confidence = 0.85f;
  EXPECT_THAT(json::write(d), HasSubstr(R"("confidence":0.85})"));
  EXPECT_EQ(json::dump(json::to_value(d)["confidence"]), "0.8500000238418579");
  // JSON cannot express NaN, so both forms hold null, the same as for an empty optional; after a
  // round trip the two cannot be told apart.
  d.ev = std::nan("");
  EXPECT_THAT(json::write(d), HasSubstr(R"("ev":null)"));
  EXPECT_TRUE(json::to_value(d)["ev"].is_null());
}

TEST(RecordWrite, PrettyLayout) {
  Prefs p;
  // A whole floating-point number keeps its ".0" in the text, so it still reads as floating point.
  p.rating = 1500.0;
  EXPECT_EQ(json::write(p, json::Style::pretty),
            "{\n  \"toasts\": true,\n  \"seats\": 6,\n  \"level\": \"skilled\",\n  \"rating\": 1500.0\n}");
  // Covers nesting by two spaces per level and the exception for empty lists, which stay on one
  // line as [].
  Hand h;
  h.hole = {1};
  EXPECT_EQ(json::write(h, json::Style::pretty),
            "{\n  \"hand_no\": 0,\n  \"hole\": [\n    1\n  ],\n  \"decisions\": [],\n  \"note\": null\n}");
}

TEST(RecordWrite, ReadsBackWhatItWrites) {
  // The values are picked where a round trip is likely to break: the largest 64-bit integer, which
  // a double cannot hold, both ends of a byte, and a string with a line break, quotes, a
  // backslash, a control character and Chinese text.
  Hand h;
  h.hand_no = 18446744073709551615ull;
  h.hole = {0, 255};
  h.note = "line\nbreak \"q\" \\ \x01 /中文";
  // Each pass fills more optionals: i = 0 has no verdict or ev, i = 1 has verdict 'y', and i = 2
  // has 'r' and an ev of 0.2. Empty and filled members are thus both covered, along with three
  // different streets.
  for (int i = 0; i < 3; ++i) {
    Decision d;
    d.hand_no = static_cast<std::uint32_t>(i);
    d.street = static_cast<Street>(i);
    d.act_text = "加注到 " + std::to_string(i * 40);
    if (i > 0) d.verdict = "gyr"[i];
    if (i > 1) d.ev = 0.1 * i;
    d.confidence = 0.3f * static_cast<float>(i);
    h.decisions.push_back(d);
  }
  // The layout may change the white space but not the content, so both styles must read back to
  // the same members.
  for (auto style : {json::Style::compact, json::Style::pretty}) {
    auto back = json::read<Hand>(json::write(h, style));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->hand_no, h.hand_no);
    EXPECT_EQ(back->hole, h.hole);
    EXPECT_EQ(back->note, h.note);
    EXPECT_EQ(back->decisions, h.decisions);
  }
  // Skips the text altogether, so a fault that shows here lies in the value form and not in the
  // printer or the parser.
  auto via_value = json::from_value<Hand>(json::to_value(h));
  ASSERT_TRUE(via_value.ok()) << via_value.error();
  EXPECT_EQ(via_value->decisions.size(), 3u);
  EXPECT_EQ(via_value->note, h.note);
}

TEST(RecordWrite, EnumWithoutTagIsNull) {
  Decision d;
  // A cast can put a number into the enum that no pair in json_tags covers. The writer then has no
  // tag to give and writes null, which keeps the text valid JSON.
  d.street = static_cast<Street>(42);
  EXPECT_THAT(json::write(d), HasSubstr(R"("street":null)"));
}

TEST(RecordName, FromTypeOrDeclaration) {
  // The name comes from the C++ type, without its namespace, unless json::fields was given one as
  // its first argument, as for Prefs. The error below shows that messages use the same name.
  EXPECT_EQ(json::type_name<Hand>(), "Hand");
  EXPECT_EQ(json::type_name<Prefs>(), "Preferences");
  auto r = json::read<Prefs>("5");
  ASSERT_FALSE(r.ok());
  EXPECT_THAT(r.error(), HasSubstr("expected struct Preferences"));
}

}  // namespace quarro::testrec
