// Rule sets of the resource input records.
//
// Each NormalizeAndValidate trims and fills the record in place, checks its
// rules in a fixed order and returns the first failure as a plain error whose
// text is the message to show; fields normalized before a failing rule stay
// normalized. "Trim" removes surrounding Unicode white space (the ideographic
// space included); lengths count Unicode code points, an invalid UTF-8 byte
// counting as one.
//
// The team service applies these rules to every input; the client forwards
// inputs unchecked. All functions are pure apart from their argument and are
// thread-safe.
#pragma once

#include <string>
#include <vector>

#include "core/error.h"
#include "resources/records.h"

namespace corvane::resources {

// A type or status outside its set becomes "demand" / "active"; title and
// description are required; tags are cleaned by normalizeTags (an absent list
// becomes an empty one). Industry, region and owner are not checked.
Status NormalizeAndValidate(SaveInput& in);

// The tags in input order, each trimmed, without empty entries, entries
// longer than 24 characters (dropped, not cut) and repeats (exact comparison
// after trimming); at most the first 8 kept.
std::vector<std::string> normalizeTags(const std::vector<std::string>& tags);

// Resource, candidate, a contact method, a title and an RFC 3339 schedule are
// required; an empty owner becomes "我"; `purpose` is not checked.
Status NormalizeAndValidate(IntroductionInput& in);

}  // namespace corvane::resources
