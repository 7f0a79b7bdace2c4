// Rule sets of the project input records.
//
// Each NormalizeAndValidate trims and fills the record in place, checks its
// rules in a fixed order and returns the first failure as a plain error whose
// text is the message to show; fields normalized before a failing rule stay
// normalized. "Trim" removes surrounding Unicode white space (the ideographic
// space included); lengths count Unicode code points, an invalid UTF-8 byte
// counting as one; a date-time must be RFC 3339 text.
//
// The team service applies these rules to every input; the client forwards
// inputs unchecked. All functions are pure apart from their argument and are
// thread-safe.
#pragma once

#include "core/error.h"
#include "projects/records.h"

namespace corvane::projects {

// Stage outside the set becomes "lead", status outside the set "active", an
// empty next-action owner "我"; the next-action title is not checked.
Status NormalizeAndValidate(CreateInput& in);

// Stage and status must be valid; the next action is checked by
// validateNextAction.
Status NormalizeAndValidate(UpdateInput& in);
void trim(UpdateInput& in);
// No next action (title and time empty) resets the owner to "我"; otherwise
// title and a valid time are required and an empty owner becomes "我".
Status validateNextAction(UpdateInput& in);

// A valid channel code is replaced by its label ("wechat" becomes "微信").
Status NormalizeAndValidate(ProgressInput& in);
void trim(ProgressInput& in);
// Without scheduleNext the next action is cleared (owner "我"); with it a
// title and a valid time are required and an empty owner becomes "我".
Status validateNextAction(ProgressInput& in);

Status NormalizeAndValidate(ArchiveInput& in);
Status NormalizeAndValidate(ReactivateInput& in);

}  // namespace corvane::projects
