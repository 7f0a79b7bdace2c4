// A Secret Service connection that reports the keyring's own prompts.
//
// Creating or unlocking a keyring makes the Secret Service show a prompt and
// wait for a person; the calls behind it then take as long as the person
// does. Whoever bounds those calls in time (the credential store's write, the
// keychain tool and the tool's caller) learns through this connection when a
// prompt is shown and when it is gone, so that a person gets time to answer
// while a hung service still meets the short bound.
#pragma once

#include <string_view>

#include <libsecret/secret.h>

namespace corvane::identity {

// The keychain tool writes these lines on standard error around a prompt.
inline constexpr std::string_view kPromptShownLine = "corvane-keychain: keyring prompt shown";
inline constexpr std::string_view kPromptClosedLine = "corvane-keychain: keyring prompt closed";

// Called with true when a prompt is shown and with false once it is gone,
// on the thread that made the call needing it.
using PromptObserver = void (*)(bool shown, void* data);

// Opens a connection with a session to the default Secret Service whose
// prompts are reported to `observer` (which may be null). Null with `error`
// set on failure. The caller owns the reference.
SecretService* openObservedSecretService(PromptObserver observer, void* data,
                                         GCancellable* cancellable, GError** error);

}  // namespace corvane::identity
