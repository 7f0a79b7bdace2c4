// JSON text read straight into records, without building a JSON tree: the
// cheap path for answers of thousands of records, the reading half of
// core/json_text.h.
//
// The reader is an accelerator, not a second decoder. It accepts only text
// that it can decode exactly as decode()/decodeJson() (json.h) would, and
// declines everything else: any syntax error, a value of the wrong JSON type,
// a key given twice, a number it cannot convert exactly, nesting deeper than
// 64 levels in a skipped value. The callers then decode the same text through
// the tree, so errors (and their texts, naming the key) come from one place
// and the reader never succeeds where the tree path would fail or decode
// differently. Declined text costs one extra pass; well-formed answers never
// take it.
//
// What it checks while reading, as the tree parser does: UTF-8 in every string
// and key (overlong forms, surrogates and bytes beyond U+10FFFF refused),
// escapes (lone surrogates refused), control characters, number grammar, and
// the syntax of every value it skips (keys a record lacks are dropped but
// still validated).
//
// A record opts in through CORVANE_RECORD_TEXT (json_text.h), which defines
// read_json next to write_json.
#pragma once

#include <algorithm>
#include <bitset>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json.h"

namespace corvane {

// How many values a text holds.
enum class TextValues {
  kExactlyOne,  // one value, then only white space (as decodeJson reads)
  kFirst,       // the first value; whatever follows is not looked at (as answers are read)
};

namespace json_detail {

// A cursor over JSON text. Every read* / skip* call starts at the first byte
// of its token (blanks already skipped) and returns false, leaving the cursor
// anywhere, when the text is not what it can read exactly.
class TextReader {
 public:
  explicit TextReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  void skipBlanks() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  // The next byte, or NUL at the end (NUL never starts a JSON token).
  char peek() const { return p_ != end_ ? *p_ : '\0'; }
  bool consume(char c) {
    if (p_ != end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }
  bool atEnd() const { return p_ == end_; }
  const char* position() const { return p_; }
  std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }
  // Marks the text as an answer list (a list at the top): its list may
  // reserve room for the items ahead. True once.
  void expectAnswerList() { answerList_ = true; }
  bool takeAnswerList() { return std::exchange(answerList_, false); }

  // A UTF-8 byte order mark at the very start is skipped, as the tree parser
  // does; a lone 0xEF is refused.
  bool skipByteOrderMark();
  // Exactly `word` ("null", "true", "false").
  bool literal(std::string_view word);
  // The key `name` (plain ASCII, no escapes) exactly as written, quotes
  // included; false, consuming nothing, when the next key is another.
  bool consumeKey(std::string_view name) {
    const std::size_t n = name.size();
    if (static_cast<std::size_t>(end_ - p_) < n + 2 || p_[n + 1] != '"') return false;
    for (std::size_t k = 0; k < n; ++k) {
      if (p_[k + 1] != name[k]) return false;
    }
    p_ += n + 2;
    return true;
  }
  // A string value, unescaped into `out` (replacing its content).
  bool readString(std::string& out);
  // An object key; the view stays valid until the next readKey.
  bool readKey(std::string_view& key);
  // Any one value, validated and skipped.
  bool skipValue();

  // A number token in integer form (no fraction, no exponent) that fits in
  // 64 bits, as the tree parser stores it: negative in int64, else uint64.
  struct Integer {
    bool negative;
    std::int64_t signedValue;
    std::uint64_t unsignedValue;
  };
  // Scans a number token: `integer` is set when the token is in integer form
  // and fits, else `real` holds its value. A number whose double overflows
  // (a parse error for the tree parser, also in a skipped value) or
  // underflows is declined.
  bool readNumber(std::optional<Integer>& integer, double& real);

  // An object whose keys are matched against `names`: readAt(i) reads the
  // value of names[i] (cursor on it), other keys' values are skipped. A key
  // given twice is declined (the tree keeps the last one in place of the
  // first; reading in one pass cannot).
  template <std::size_t N, class F>
  bool readObject(const std::string_view (&names)[N], F&& readAt) {
    ++p_;  // '{'
    skipBlanks();
    if (consume('}')) return true;
    std::bitset<N> seen;
    std::size_t next = 0;  // keys usually come in declared order
    for (;;) {
      if (peek() != '"') return false;
      std::size_t i = next;
      if (i >= N || !consumeKey(names[i])) {
        std::string_view key;
        if (!readKey(key)) return false;
        for (i = 0; i < N && names[i] != key; ++i) {
        }
      }
      skipBlanks();
      if (!consume(':')) return false;
      skipBlanks();
      if (i < N) {
        if (seen[i]) return false;
        seen.set(i);
        if (!readAt(i)) return false;
        next = i + 1;
      } else if (!skipValue()) {
        return false;
      }
      skipBlanks();
      if (consume(',')) {
        skipBlanks();
        continue;
      }
      return consume('}');
    }
  }

 private:
  bool readEscaped(const char* from, std::string& out);
  bool skipString();

  const char* p_;
  const char* end_;
  std::string key_;  // an unescaped key
  bool answerList_ = false;
};

template <class T>
struct has_text_reading;

template <class T>
struct optional_value {
  using type = void;
};
template <class T>
struct optional_value<std::optional<T>> {
  using type = T;
};

// A list read item by item (a list of booleans goes through the tree).
template <class T>
struct is_item_list : std::false_type {};
template <class T, class A>
struct is_item_list<std::vector<T, A>> : std::bool_constant<!std::is_same_v<T, bool>> {};

// Reads one value that is not null (cursor on it) into `out`, with the same
// JSON types and results as readValue (json.h).
template <class T>
bool readTextValue(TextReader& r, T& out);

// A record field: null resets an optional one and leaves any other unset;
// anything else is read as its value.
template <class T>
bool readTextField(TextReader& r, T& out) {
  if (r.peek() == 'n') {
    if (!r.literal("null")) return false;
    if constexpr (is_optional<T>::value) out.reset();
    return true;
  }
  return readTextValue(r, out);
}

template <class R, class Members, std::size_t... I>
bool readMemberAt(TextReader& r, R& v, const Members& members, std::size_t i, std::index_sequence<I...>) {
  bool ok = false;
  (void)((i == I && (ok = readTextField(r, v.*std::get<I>(members)), true)) || ...);
  return ok;
}

template <class T>
bool readTextValue(TextReader& r, T& out) {
  if constexpr (std::is_same_v<T, std::string>) {
    return r.peek() == '"' && r.readString(out);
  } else if constexpr (std::is_same_v<T, bool>) {
    if (r.peek() == 't') {
      out = true;
      return r.literal("true");
    }
    out = false;
    return r.peek() == 'f' && r.literal("false");
  } else if constexpr (std::is_integral_v<T> || std::is_floating_point_v<T>) {
    std::optional<TextReader::Integer> integer;
    double real = 0;
    if (!r.readNumber(integer, real)) return false;
    if (integer) {
      out = integer->negative ? static_cast<T>(integer->signedValue) : static_cast<T>(integer->unsignedValue);
      return true;
    }
    if constexpr (std::is_floating_point_v<T>) {
      out = static_cast<T>(real);
      return true;
    } else {
      return false;  // a fraction or exponent for an integer: the tree path names the key
    }
  } else if constexpr (is_optional<T>::value) {
    out.emplace();
    return readTextValue(r, *out);
  } else if constexpr (is_item_list<T>::value) {
    if (!r.consume('[')) return false;
    out.clear();
    r.skipBlanks();
    if (r.consume(']')) return true;
    const bool answerList = r.takeAnswerList();
    const char* const first = r.position();
    for (;;) {
      if (answerList && out.size() == 1) {
        // Room for as many items as the rest of the text holds at the size
        // of the first, so that items are not moved again and again as the
        // list grows; never more than twice the text's size.
        const std::size_t itemBytes = static_cast<std::size_t>(r.position() - first) + 1;
        const std::size_t more = std::min(r.remaining() / itemBytes,
                                          2 * r.remaining() / sizeof(typename T::value_type) + 1);
        out.reserve(1 + more);
      }
      out.emplace_back();
      if (r.peek() == 'n') {
        if (!r.literal("null")) return false;  // a null item stays a default one
      } else if (!readTextValue(r, out.back())) {
        return false;
      }
      r.skipBlanks();
      if (r.consume(',')) {
        r.skipBlanks();
        continue;
      }
      return r.consume(']');
    }
  } else if constexpr (requires { read_json(r, out); }) {
    return r.peek() == '{' && read_json(r, out);
  } else {
    // Any other type (a JSON value, a value set, a record without a text
    // mapping): its text through the tree.
    const char* begin = r.position();
    if (!r.skipValue()) return false;
    try {
      const Json j = Json::parse(begin, r.position());
      readValue(j, "", out);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
}

// True when T is a record with a text mapping, or an optional or list of one.
template <class T>
struct has_text_reading : std::bool_constant<requires(TextReader& r, T& v) { read_json(r, v); }> {};
template <class T>
struct has_text_reading<std::optional<T>> : has_text_reading<T> {};
template <class T, class A>
struct has_text_reading<std::vector<T, A>> : has_text_reading<T> {};

// Reads `text` into `out` (a default T), or returns false when the text is
// not one the reader takes; `out` is then unspecified. A number at the top is
// always left to the tree path.
template <class T>
bool readText(std::string_view text, T& out, TextValues which) {
  TextReader r(text);
  if constexpr (is_item_list<T>::value ||
                (is_optional<T>::value && is_item_list<typename optional_value<T>::type>::value)) {
    r.expectAnswerList();
  }
  if (!r.skipByteOrderMark()) return false;
  r.skipBlanks();
  const char c = r.peek();
  if (c == 'n') {
    if (!r.literal("null")) return false;
    out = T{};
  } else if (c == '-' || (c >= '0' && c <= '9')) {
    return false;
  } else if (!readTextValue(r, out)) {
    return false;
  }
  if (which == TextValues::kExactlyOne) {
    r.skipBlanks();
    return r.atEnd();
  }
  return true;
}

}  // namespace json_detail

// decodeJson<T>(text) with the same result and errors, reading records with a
// text mapping straight from the text when it can.
template <class T>
Result<T> decodeText(std::string_view text) {
  if constexpr (json_detail::has_text_reading<T>::value) {
    T out{};
    if (json_detail::readText(text, out, TextValues::kExactlyOne)) return out;
  }
  return decodeJson<T>(text);
}

}  // namespace corvane
