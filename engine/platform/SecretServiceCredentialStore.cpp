/*
 * Stores secrets in the desktop keyring through libsecret's blocking calls. Connect first makes
 * sure that a service is running and its default keyring is unlocked, so that a caller can fall
 * back to another store. Afterwards each operation finds its item by a single "key" attribute
 * under one shared schema, and turns GLib errors into a Status or a log line that names the key.
 * Arguments are copied into strings first, because a string_view need not end in the NUL that the
 * C functions rely on.
 */
#include "engine/platform/SecretServiceCredentialStore.h"

#include "engine/core/Log.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <cstdlib>

namespace engine::platform {

namespace {

// The schema name takes part in matching, so changing it or the attribute would hide secrets
// stored earlier. The null entry ends the attribute list.
const SecretSchema* CredentialSchema() {
    static const SecretSchema schema = {
        "org.orvel3d.Credential",
        SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    };
    return &schema;
}

// How long the bus may take to say whether a secret service runs.
constexpr int BUS_QUERY_TIMEOUT_MILLISECONDS = 2000;

// Takes ownership of a GError and gives its message.
std::string TakeMessage(GError* error) {
    // The text is copied before the error that owns it is freed. A null error is accepted and
    // gives "unknown error".
    std::string message =
        error != nullptr && error->message != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    return message;
}

// Asks the session bus, on a private connection, whether some process owns the secret service
// name. A private connection keeps GLib's shared one untouched when the address is wrong, and
// NameHasOwner never starts a service, which could wait on a password prompt no one answers.
Status SecretServiceRuns() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == '\0') return engine::Failure("no session bus");
    GError* error = nullptr;
    // The message bus flag makes GLib register with the bus on connecting, which a bus requires
    // before it takes other calls.
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (connection == nullptr)
        return engine::Failure("the session bus does not answer (" + TakeMessage(error) + ")");
    // GLib checks the reply against "(b)", so an answer that is not null can be unpacked as one
    // boolean. The call takes over the floating argument tuple, which is why it is not freed here.
    GVariant* answer = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, BUS_QUERY_TIMEOUT_MILLISECONDS, nullptr, &error);
    // The outcome is kept instead of returned, so that each path after connecting reaches the
    // close and unref below.
    Status owned = engine::Ok();
    if (answer == nullptr) {
        owned = engine::Failure("the session bus does not answer (" + TakeMessage(error) + ")");
    } else {
        gboolean hasOwner = FALSE;
        g_variant_get(answer, "(b)", &hasOwner);
        g_variant_unref(answer);
        if (hasOwner == FALSE) owned = engine::Failure("no secret service on the session bus");
    }
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
    return owned;
}

// Belongs after SecretServiceRuns, since libsecret's own calls may wait longer than the bounded
// bus query.
Status DefaultKeyringUnlocked() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (service == nullptr)
        return engine::Failure("the secret service does not answer (" + TakeMessage(error) + ")");
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    g_object_unref(service);
    // libsecret can return null without an error when the alias points to no collection, so the
    // two cases get separate messages.
    if (collection == nullptr) {
        return engine::Failure(error != nullptr ? "the secret service has no default keyring (" +
                                                      TakeMessage(error) + ")"
                                                : "the secret service has no default keyring");
    }
    bool locked = secret_collection_get_locked(collection) != FALSE;
    g_object_unref(collection);
    if (locked) return engine::Failure("the default keyring is locked");
    return engine::Ok();
}

// A C string ends at its first NUL: the five characters "ab", NUL, "cd" would reach libsecret as
// "ab" and be stored cut short or matched to the wrong key.
bool HasNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

}  // namespace

Result<std::unique_ptr<SecretServiceCredentialStore>> SecretServiceCredentialStore::Connect() {
    // The bus is asked first because that query cannot start a service, while the keyring check
    // talks to the service itself.
    ENGINE_TRY(SecretServiceRuns());
    ENGINE_TRY(DefaultKeyringUnlocked());
    return std::unique_ptr<SecretServiceCredentialStore>{new SecretServiceCredentialStore};
}

Status SecretServiceCredentialStore::Store(std::string_view key, std::string_view secret) {
    if (HasNul(key) || HasNul(secret))
        return engine::Failure("A credential or its key contains a NUL character");
    std::string keyText{key};
    std::string secretText{secret};
    // The label is what keyring programs show, so it holds the key and never the secret.
    std::string label = "ORVEL3D " + keyText;
    GError* error = nullptr;
    // The attributes are a variable argument list of name and value pairs, which the last nullptr
    // must end. An item with the same key is replaced.
    gboolean stored = secret_password_store_sync(CredentialSchema(), SECRET_COLLECTION_DEFAULT,
                                                 label.c_str(), secretText.c_str(), nullptr, &error,
                                                 "key", keyText.c_str(), nullptr);
    // The copy of the secret is cleared before its memory is given back.
    std::fill(secretText.begin(), secretText.end(), '\0');
    if (!stored)
        return engine::Failure("Cannot store the credential \"" + keyText +
                               "\": " + TakeMessage(error));
    return engine::Ok();
}

std::optional<std::string> SecretServiceCredentialStore::Lookup(std::string_view key) {
    if (HasNul(key)) return std::nullopt;
    std::string keyText{key};
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(CredentialSchema(), nullptr, &error, "key",
                                                keyText.c_str(), nullptr);
    // Null has two meanings: with an error the read failed and is logged, without one no such
    // secret is stored. The caller gets nothing in both cases.
    if (secret == nullptr) {
        if (error != nullptr)
            log::Error("Cannot read the credential \"" + keyText + "\": " + TakeMessage(error));
        return std::nullopt;
    }
    // Copied first, because the buffer belongs to libsecret and must go back through its own free
    // function, which also wipes it.
    std::string value{secret};
    secret_password_free(secret);
    return value;
}

Status SecretServiceCredentialStore::Remove(std::string_view key) {
    // Store refuses such a key, so nothing can be stored under it and it counts as absent.
    if (HasNul(key)) return engine::Ok();
    std::string keyText{key};
    GError* error = nullptr;
    // The return value is false both on failure and when nothing matched, so only the error
    // decides; this is how removing an absent key succeeds.
    secret_password_clear_sync(CredentialSchema(), nullptr, &error, "key", keyText.c_str(),
                               nullptr);
    if (error != nullptr)
        return engine::Failure("Cannot remove the credential \"" + keyText +
                               "\": " + TakeMessage(error));
    return engine::Ok();
}

}  // namespace engine::platform
