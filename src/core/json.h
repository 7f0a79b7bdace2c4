// JSON conventions shared by the client, its records and the team service.
//
// Records are plain structs mapped to ordered JSON objects so that keys keep
// their declared order on the wire. Decoding an answer into a record:
//   - a missing key or JSON null leaves the field as it was (unset);
//   - a key the record lacks is dropped;
//   - a JSON value of the wrong type is a decode failure (DecodeError).
// Encoding writes every field, unset ones included (empty text, 0, false,
// null for an absent list or reference).
//
// Declare a record's mapping next to the struct with
//   CORVANE_RECORD(Person, id, name, phone)
// which defines to_json / from_json found by argument-dependent lookup.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/error.h"

namespace corvane {

using Json = nlohmann::ordered_json;

// Thrown only inside decoding; callers use decode()/decodeJson() which turn it
// into an Error value.
struct DecodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace json_detail {

[[noreturn]] void typeMismatch(std::string_view key, std::string_view want, const Json& got);

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};

// Reads `j` (not null) into `out`, enforcing the JSON type the field expects.
template <class T>
void readValue(const Json& j, std::string_view key, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) typeMismatch(key, "boolean", j);
    out = j.get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    if (!j.is_number_integer()) typeMismatch(key, "integer", j);
    out = j.get<T>();
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!j.is_number()) typeMismatch(key, "number", j);
    out = j.get<T>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) typeMismatch(key, "string", j);
    out = j.get_ref<const std::string&>();
  } else if constexpr (is_optional<T>::value) {
    if (j.is_null()) {
      out.reset();
    } else {
      typename T::value_type v{};
      readValue(j, key, v);
      out = std::move(v);
    }
  } else if constexpr (is_vector<T>::value) {
    if (!j.is_array()) typeMismatch(key, "array", j);
    T v;
    v.reserve(j.size());
    for (const auto& item : j) {
      typename T::value_type x{};
      if (!item.is_null()) readValue(item, key, x);
      v.push_back(std::move(x));
    }
    out = std::move(v);
  } else if constexpr (std::is_same_v<T, Json>) {
    out = j;
  } else {
    // A nested record (or any type with its own from_json).
    if (!j.is_object() && !std::is_enum_v<T>) typeMismatch(key, "object", j);
    from_json(j, out);
  }
}

template <class T>
void readField(const Json& j, const char* key, T& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) {
    if constexpr (is_optional<T>::value) {
      if (it != j.end()) out.reset();
    }
    return;
  }
  readValue(*it, key, out);
}

template <class T>
Json writeValue(const T& v) {
  if constexpr (is_optional<T>::value) {
    if (!v) return nullptr;
    return writeValue(*v);
  } else if constexpr (is_vector<T>::value) {
    Json a = Json::array();
    for (const auto& x : v) a.push_back(writeValue(x));
    return a;
  } else {
    return Json(v);
  }
}

}  // namespace json_detail

// Decodes one JSON value already parsed. JSON null yields a default T.
template <class T>
Result<T> decode(const Json& j) {
  try {
    T out{};
    if (!j.is_null()) json_detail::readValue(j, "", out);
    return out;
  } catch (const std::exception& e) {
    return fail(Error::plain(std::string("json: ") + e.what()).withId("json.decode"));
  }
}

// Parses `text` as exactly one JSON value and decodes it. An empty text is an
// error ("unexpected end of JSON input").
Result<Json> parseJson(std::string_view text);
template <class T>
Result<T> decodeJson(std::string_view text) {
  auto j = parseJson(text);
  if (!j) return fail(j.error());
  return decode<T>(*j);
}

template <class T>
Json encode(const T& v) {
  return json_detail::writeValue(v);
}

// The request-body form: compact JSON with "<", ">", "&" (and U+2028,
// U+2029) written as \u escapes inside strings, then one line feed.
std::string encodeBody(const Json& j);
// The same escaping without the trailing line feed.
std::string dumpEscaped(const Json& j);

}  // namespace corvane

#define CORVANE_JSON_TO_FIELD(f) j[#f] = ::corvane::json_detail::writeValue(v.f);
#define CORVANE_JSON_FROM_FIELD(f) ::corvane::json_detail::readField(j, #f, v.f);

// Defines to_json/from_json for a plain record; keys are the field names, in
// the order given (which must be the declared order).
#define CORVANE_RECORD(Type, ...)                                                   \
  inline void to_json(::corvane::Json& j, const Type& v) {                          \
    j = ::corvane::Json::object();                                                  \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(CORVANE_JSON_TO_FIELD, __VA_ARGS__))   \
  }                                                                                 \
  inline void from_json(const ::corvane::Json& j, Type& v) {                        \
    if (!j.is_object()) ::corvane::json_detail::typeMismatch(#Type, "object", j);   \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(CORVANE_JSON_FROM_FIELD, __VA_ARGS__)) \
  }
