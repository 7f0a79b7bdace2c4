// The people records written straight to JSON text (see core/json_text.h):
// the list answer carries thousands of them. Field lists as in records.h.
#pragma once

#include "core/json_text.h"
#include "people/records.h"

namespace corvane::people {

CORVANE_RECORD_TEXT(PersonReference, id, name, company, role)
CORVANE_RECORD_TEXT(Interaction, id, type, title, notes, occurredAt)
CORVANE_RECORD_TEXT(Opportunity, id, name, status, estimatedAmount, notes)
CORVANE_RECORD_TEXT(ContactAccess, level, requestId, requestStatus, ownerName, visibleFields)
CORVANE_RECORD_TEXT(Person, id, name, phone, wechat, email, company, role, industry, relationship, source, tags, notes,
                    lastContactAt, nextFollowUpAt, nextFollowUpNote, createdAt, updatedAt, interactions, opportunities,
                    contactAccess, introducedBy)

}  // namespace corvane::people
