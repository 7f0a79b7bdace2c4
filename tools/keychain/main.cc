// corvane-keychain — the keyring tool the credential store runs to read and
// delete the session token, speaking the macOS `security` tool's arguments:
//
//   corvane-keychain find-generic-password -s SERVICE -a ACCOUNT -w
//       prints the password and a line feed on stdout; exit 0
//   corvane-keychain delete-generic-password -s SERVICE -a ACCOUNT
//       exit 0
//
// Exit 44 when there is no such item, and also when this machine has no
// keyring provider at all (no session bus, or a bus on which nothing owns or
// can start the Secret Service): such a machine simply holds no token. A
// provider that is there but fails or does not answer, a bus that is
// configured but cannot be reached or does not answer, and a locked keyring
// whose unlock is refused are failures (a message on stderr, exit 1): the
// token may well be stored, so "not found" would let a sign-out report
// success while the token stays. The password is written nowhere but stdout
// of `find-generic-password`.
//
// When the keyring shows a prompt (to be created or unlocked) the tool says
// so on stderr (kPromptShownLine, then kPromptClosedLine), so that its caller
// can give a person time to answer.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <gio/gio.h>
#include <libsecret/secret.h>

#include "identity/secret_prompt.h"
#include "identity/secret_schema.h"

namespace {

constexpr int kNotFound = 44;
constexpr int kFailed = 1;
constexpr int kBusCallTimeoutMs = 4000;
constexpr const char* kSecretsName = "org.freedesktop.secrets";

struct Command {
  bool find = false;
  std::string service;
  std::string account;
};

int usage(const char* why) {
  std::fprintf(stderr,
               "corvane-keychain: %s\n"
               "usage: corvane-keychain find-generic-password -s SERVICE -a ACCOUNT -w\n"
               "       corvane-keychain delete-generic-password -s SERVICE -a ACCOUNT\n",
               why);
  return kFailed;
}

// Options may come in any order, each exactly once; -w belongs to find only.
std::optional<Command> parse(int argc, char** argv, const char** why) {
  if (argc < 2) {
    *why = "missing command";
    return std::nullopt;
  }
  Command cmd;
  const std::string_view verb = argv[1];
  if (verb == "find-generic-password") {
    cmd.find = true;
  } else if (verb != "delete-generic-password") {
    *why = "unknown command";
    return std::nullopt;
  }
  bool haveService = false, haveAccount = false, haveW = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view opt = argv[i];
    if (opt == "-s" || opt == "-a") {
      bool& seen = opt == "-s" ? haveService : haveAccount;
      if (seen || i + 1 >= argc) {
        *why = "option -s and -a need one value each";
        return std::nullopt;
      }
      seen = true;
      (opt == "-s" ? cmd.service : cmd.account) = argv[++i];
    } else if (opt == "-w" && cmd.find && !haveW) {
      haveW = true;
    } else {
      *why = "unexpected argument";
      return std::nullopt;
    }
  }
  if (!haveService || !haveAccount || cmd.service.empty() || cmd.account.empty() ||
      (cmd.find && !haveW)) {
    *why = "missing option";
    return std::nullopt;
  }
  return cmd;
}

// Calls `method` of the bus itself about the Secret Service name.
bool askBus(GDBusConnection* bus, const char* method, const GVariantType* replyType,
            GVariant** reply) {
  GError* error = nullptr;
  *reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
      std::string_view(method) == "NameHasOwner" ? g_variant_new("(s)", kSecretsName) : nullptr,
      replyType, G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, &error);
  if (error) g_error_free(error);
  return *reply != nullptr;
}

enum class Provider { kAbsent, kPresent, kFailed };

// Whether this machine has a keyring provider: a session bus on which the
// Secret Service runs or can be started. Never starts a bus of its own:
// without an address (and without the standard per-user bus socket) there is
// no keyring. A bus that is configured but cannot be reached, or does not
// answer, is a failure, not an absent keyring.
Provider secretServiceProvider() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || *address == '\0') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    if (runtime == nullptr || *runtime == '\0' ||
        !std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec)) {
      return Provider::kAbsent;
    }
  }
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    std::fprintf(stderr, "corvane-keychain: the session bus cannot be reached: %s\n",
                 error ? error->message : "unknown error");
    if (error) g_error_free(error);
    return Provider::kFailed;
  }
  Provider provider = Provider::kAbsent;
  GVariant* reply = nullptr;
  if (!askBus(bus, "NameHasOwner", G_VARIANT_TYPE("(b)"), &reply)) {
    provider = Provider::kFailed;
  } else {
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    if (owned) provider = Provider::kPresent;
  }
  if (provider == Provider::kAbsent) {
    if (!askBus(bus, "ListActivatableNames", G_VARIANT_TYPE("(as)"), &reply)) {
      provider = Provider::kFailed;
    } else {
      GVariantIter* names = nullptr;
      g_variant_get(reply, "(as)", &names);
      const gchar* name = nullptr;
      while (g_variant_iter_loop(names, "&s", &name)) {
        if (std::string_view(name) == kSecretsName) provider = Provider::kPresent;
      }
      g_variant_iter_free(names);
      g_variant_unref(reply);
    }
  }
  if (provider == Provider::kFailed) {
    std::fprintf(stderr, "corvane-keychain: the session bus did not answer\n");
  }
  g_object_unref(bus);
  return provider;
}

void announcePrompt(bool shown, void*) {
  const std::string_view line =
      shown ? corvane::identity::kPromptShownLine : corvane::identity::kPromptClosedLine;
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(stderr);
}

int failWith(GError* error, const char* what) {
  if (error == nullptr) {
    std::fprintf(stderr, "corvane-keychain: %s\n", what);
    return kFailed;
  }
  std::fprintf(stderr, "corvane-keychain: %s: %s\n", what, error->message);
  g_error_free(error);
  return kFailed;
}

// The items of the command's service and account, with an attempt to unlock
// locked ones (which may prompt). Null with `error` set on failure.
GList* searchItems(SecretService* service, const Command& cmd, SecretSearchFlags extra,
                   GError** error) {
  GHashTable* attributes = secret_attributes_build(
      corvane::identity::tokenSecretSchema(), corvane::identity::kSecretAttrService,
      cmd.service.c_str(), corvane::identity::kSecretAttrAccount, cmd.account.c_str(), nullptr);
  GList* items = secret_service_search_sync(
      service, corvane::identity::tokenSecretSchema(), attributes,
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | extra), nullptr,
      error);
  g_hash_table_unref(attributes);
  return items;
}

// A locked item whose unlock was refused is a failure, never "not found":
// the token may well be there.
int find(SecretService* service, const Command& cmd) {
  GError* error = nullptr;
  GList* items = searchItems(service, cmd, SECRET_SEARCH_LOAD_SECRETS, &error);
  if (error) return failWith(error, "reading the item failed");
  if (items == nullptr) return kNotFound;

  SecretItem* item = SECRET_ITEM(items->data);
  int status = kFailed;
  if (secret_item_get_locked(item)) {
    std::fprintf(stderr, "corvane-keychain: the keyring is locked\n");
  } else if (SecretValue* value = secret_item_get_secret(item)) {
    const gchar* text = secret_value_get_text(value);
    if (text == nullptr) {
      std::fprintf(stderr, "corvane-keychain: the stored password is not text\n");
    } else if (std::fputs(text, stdout) >= 0 && std::fputc('\n', stdout) != EOF &&
               std::fflush(stdout) == 0) {
      status = 0;
    } else {
      std::fprintf(stderr, "corvane-keychain: writing the password failed\n");
    }
    secret_value_unref(value);
  } else {
    std::fprintf(stderr, "corvane-keychain: the password could not be loaded\n");
  }
  g_list_free_full(items, g_object_unref);
  return status;
}

int remove(SecretService* service, const Command& cmd) {
  GError* error = nullptr;
  GList* items = searchItems(service, cmd, SECRET_SEARCH_NONE, &error);
  if (error) return failWith(error, "finding the item failed");
  if (items == nullptr) return kNotFound;
  int status = 0;
  for (GList* it = items; it != nullptr && status == 0; it = it->next) {
    if (!secret_item_delete_sync(SECRET_ITEM(it->data), nullptr, &error)) {
      status = error ? failWith(error, "deleting the item failed") : kFailed;
      error = nullptr;
    }
  }
  g_list_free_full(items, g_object_unref);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const char* why = "";
  const auto cmd = parse(argc, argv, &why);
  if (!cmd) return usage(why);
  switch (secretServiceProvider()) {
    case Provider::kAbsent:
      return kNotFound;
    case Provider::kFailed:
      return kFailed;
    case Provider::kPresent:
      break;
  }
  GError* error = nullptr;
  SecretService* service =
      corvane::identity::openObservedSecretService(announcePrompt, nullptr, nullptr, &error);
  if (service == nullptr) return failWith(error, "connecting to the Secret Service failed");
  const int status = cmd->find ? find(service, *cmd) : remove(service, *cmd);
  g_object_unref(service);
  return status;
}
