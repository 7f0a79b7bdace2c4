// Rule set of the personal relationship record.
//
// The team service applies it to every record it is asked to store; the
// client forwards records unchecked. Pure apart from its argument and
// thread-safe.
#pragma once

#include <chrono>

#include "core/error.h"
#include "network/records.h"

namespace corvane::network {

// Checks `r` in a fixed order and returns the first failure as a plain error
// whose text is the message to show:
//   personId not a textual UUID                          "人脉标识无效"
//   strength not exactly general/familiar/close          "请选择熟悉程度"
//   (source and privateNote are then trimmed in place)
//   privateNote over 500 or source over 50 characters   "关系说明不能超过允许长度"
//   introducerId set but not a UUID, or equal to personId "介绍人无效"
//   metOn set but not YYYY-MM-DD, or its midnight UTC
//     more than 24 hours after `now`                     "认识时间无效"
// Characters are Unicode code points, an invalid UTF-8 byte counting as one.
// No other field is changed; `exists` is not checked.
Status Validate(PersonalRelationship& r, std::chrono::system_clock::time_point now);
// The same, against the current time.
Status Validate(PersonalRelationship& r);

}  // namespace corvane::network
