/*
 * Converts a Node to and from JSON by hand because its `tags` key is conditional; the key names
 * and order here must be kept in step with the struct.
 */
#include "overview/records.h"

namespace corvane::overview {

void to_json(Json& j, const Node& v) {
  using json_detail::writeValue;
  j = Json::object();
  j["id"] = v.id;
  j["kind"] = v.kind;
  j["name"] = v.name;
  j["subtitle"] = v.subtitle;
  j["initial"] = v.initial;
  // The interface tells "no tags" by the key's absence.
  if (v.tags && !v.tags->empty()) j["tags"] = writeValue(v.tags);
  // Written even when unset, as null, so unknown stays distinct from 0 days.
  j["lastContactDays"] = writeValue(v.lastContactDays);
  j["x"] = v.x;
  j["y"] = v.y;
}

void from_json(const Json& j, Node& v) {
  using json_detail::readField;
  // Rejects a non-object before any field is read, as with a bare 7 in a node list.
  if (!j.is_object()) json_detail::typeMismatch("Node", "object", j);
  readField(j, "id", v.id);
  readField(j, "kind", v.kind);
  readField(j, "name", v.name);
  readField(j, "subtitle", v.subtitle);
  readField(j, "initial", v.initial);
  // An empty array decodes to an empty list, not to unset, but encoding drops the key for both.
  readField(j, "tags", v.tags);
  readField(j, "lastContactDays", v.lastContactDays);
  readField(j, "x", v.x);
  readField(j, "y", v.y);
}

}  // namespace corvane::overview
