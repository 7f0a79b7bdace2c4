/*
 * Subclasses libsecret's service object so that an observer hears when a keyring prompt starts and
 * ends. The overridden prompt methods report, then hand the real work to the parent class, whose
 * results and errors pass through unchanged. The observer and its data live in the instance and
 * are set after the connection has opened.
 */
#include "identity/secret_prompt.h"

namespace {

// The parent must be the first member: GObject treats a pointer to the instance as a pointer to
// its parent, and the cast in observed() relies on that.
struct ObservedService {
  SecretService parent;
  corvane::identity::PromptObserver observer;
  void* data;
};

struct ObservedServiceClass {
  SecretServiceClass parent_class;
};

// Generates observed_service_get_type() and observed_service_parent_class, and expects the init
// and class_init functions below under exactly these names.
G_DEFINE_TYPE(ObservedService, observed_service, SECRET_TYPE_SERVICE)

ObservedService* observed(SecretService* self) { return reinterpret_cast<ObservedService*>(self); }

SecretServiceClass* parentClass() { return SECRET_SERVICE_CLASS(observed_service_parent_class); }

void report(SecretService* self, bool shown) {
  ObservedService* s = observed(self);
  if (s->observer != nullptr) s->observer(shown, s->data);
}

GVariant* promptSync(SecretService* self, SecretPrompt* prompt, GCancellable* cancellable,
                     const GVariantType* returnType, GError** error) {
  report(self, true);
  GVariant* result = parentClass()->prompt_sync(self, prompt, cancellable, returnType, error);
  report(self, false);
  return result;
}

// libsecret's blocking calls run their asynchronous forms in a private loop.
void promptAsync(SecretService* self, SecretPrompt* prompt, const GVariantType* returnType,
                 GCancellable* cancellable, GAsyncReadyCallback callback, gpointer userData) {
  // Only the start is reported here, as the call returns before the prompt is answered;
  // promptFinish reports the end.
  report(self, true);
  parentClass()->prompt_async(self, prompt, returnType, cancellable, callback, userData);
}

GVariant* promptFinish(SecretService* self, GAsyncResult* result, GError** error) {
  GVariant* value = parentClass()->prompt_finish(self, result, error);
  // Runs whether or not the parent returned a value, so a failed prompt is reported as gone too.
  report(self, false);
  return value;
}

void observed_service_init(ObservedService* self) {
  self->observer = nullptr;
  self->data = nullptr;
}

void observed_service_class_init(ObservedServiceClass* klass) {
  SecretServiceClass* service = SECRET_SERVICE_CLASS(klass);
  service->prompt_sync = promptSync;
  service->prompt_async = promptAsync;
  service->prompt_finish = promptFinish;
}

}  // namespace

namespace corvane::identity {

SecretService* openObservedSecretService(PromptObserver observer, void* data,
                                         GCancellable* cancellable, GError** error) {
  SecretService* service = secret_service_open_sync(observed_service_get_type(), nullptr,
                                                    SECRET_SERVICE_OPEN_SESSION, cancellable, error);
  // Until this point the null set by the instance initializer makes report() do nothing.
  if (service != nullptr) {
    observed(service)->observer = observer;
    observed(service)->data = data;
  }
  return service;
}

}  // namespace corvane::identity
