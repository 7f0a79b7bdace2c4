// JSON text written straight from records, without building a JSON tree:
// the cheap path for answers of thousands of records. The bytes are exactly
// those of dumpEscaped(encode(v)) (see json.h).
//
// A record opts in next to its CORVANE_RECORD mapping with
//   CORVANE_RECORD_TEXT(Person, id, name, phone)
// naming the same fields in the same order; a field of a type without a text
// mapping (a number with a fraction, a value set) goes through its JSON form.
// The same line defines read_json, the record's reading from text (see
// core/json_reader.h).
#pragma once

#include <charconv>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "core/json.h"
#include "core/json_reader.h"

namespace corvane {

namespace json_detail {

// Appends `s` as a JSON string in the escaped form of dumpEscaped (bytes that
// are not UTF-8 become U+FFFD, as dump's replace mode does).
void writeString(std::string& out, std::string_view s);
// Appends dumpEscaped(j).
void writeJson(std::string& out, const Json& j);

template <class T>
void writeText(std::string& out, const T& v) {
  if constexpr (is_optional<T>::value) {
    if (!v) {
      out += "null";
    } else {
      writeText(out, *v);
    }
  } else if constexpr (is_vector<T>::value) {
    if constexpr (std::is_same_v<typename T::value_type, bool>) {
      writeJson(out, Json(v));
    } else {
      const std::size_t start = out.size();
      out += '[';
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (i) out += ',';
        writeText(out, v[i]);
        // A long list: room for the rest at the size of the first items, so
        // the text is not copied again and again as it grows.
        if (i == 7 && v.size() > 64) out.reserve(start + (out.size() - start) / 8 * (v.size() + v.size() / 8));
      }
      out += ']';
    }
  } else if constexpr (std::is_same_v<T, std::string>) {
    writeString(out, v);
  } else if constexpr (std::is_same_v<T, bool>) {
    out += v ? "true" : "false";
  } else if constexpr (std::is_integral_v<T>) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
  } else if constexpr (std::is_same_v<T, Json>) {
    writeJson(out, v);
  } else if constexpr (requires { write_json(out, v); }) {
    write_json(out, v);  // a record: its fields straight to text
  } else {
    writeJson(out, Json(v));
  }
}

}  // namespace json_detail

// dumpEscaped(encode(v)), written straight from the record without building
// a JSON tree: the cheap path for big answers.
template <class T>
std::string encodeText(const T& v) {
  std::string out;
  json_detail::writeText(out, v);
  return out;
}
template <class T>
void appendText(std::string& out, const T& v) {
  json_detail::writeText(out, v);
}

}  // namespace corvane

#define CORVANE_JSON_TEXT_FIELD(f)                        \
  out += sep;                                             \
  sep = ',';                                              \
  out.append("\"" #f "\":", sizeof("\"" #f "\":") - 1); \
  ::corvane::json_detail::writeText(out, v.f);

#define CORVANE_JSON_TEXT_NAME(f) std::string_view(#f),
#define CORVANE_JSON_TEXT_MEMBER(f) &Self::f,

// Defines write_json for a record (its fields as text, in the order given)
// and read_json (the record read from text, see json_reader.h). Both take
// exactly Type: a record derived from it (with more fields) must not be
// taken for it, so they are templates that deduce the exact type.
#define CORVANE_RECORD_TEXT(Type, ...)                                                                            \
  template <class Self_>                                                                                          \
    requires std::is_same_v<Self_, Type>                                                                          \
  void write_json(std::string& out, const Self_& v) {                                                             \
    char sep = '{';                                                                                               \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(CORVANE_JSON_TEXT_FIELD, __VA_ARGS__))                               \
    if (sep == '{') out += '{';                                                                                   \
    out += '}';                                                                                                   \
  }                                                                                                               \
  template <class Self_>                                                                                          \
    requires std::is_same_v<Self_, Type>                                                                          \
  bool read_json(::corvane::json_detail::TextReader& r, Self_& v) {                                               \
    using Self = Type;                                                                                            \
    static constexpr std::string_view names[] = {                                                                 \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(CORVANE_JSON_TEXT_NAME, __VA_ARGS__))};                          \
    static constexpr auto members =                                                                               \
        std::make_tuple(NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(CORVANE_JSON_TEXT_MEMBER, __VA_ARGS__)) 0);      \
    return r.readObject(names, [&](std::size_t i) {                                                               \
      return ::corvane::json_detail::readMemberAt(r, v, members, i, std::make_index_sequence<std::size(names)>{}); \
    });                                                                                                           \
  }
