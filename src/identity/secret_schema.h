// The Secret Service schema of the stored session token, shared by the
// credential store (which writes the item) and the corvane-keychain tool
// (which reads and deletes it), so both address exactly the same item:
// attributes "service" (derived from the service address) and "account"
// ("team-session").
#pragma once

#include <libsecret/secret.h>

namespace corvane::identity {

inline constexpr const char* kSecretAttrService = "service";
inline constexpr const char* kSecretAttrAccount = "account";

inline const SecretSchema* tokenSecretSchema() {
  static const SecretSchema schema = {
      "com.corvane.client.TeamSession",
      SECRET_SCHEMA_NONE,
      {
          {kSecretAttrService, SECRET_SCHEMA_ATTRIBUTE_STRING},
          {kSecretAttrAccount, SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
  };
  return &schema;
}

}  // namespace corvane::identity
