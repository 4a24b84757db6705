/*
 * Serves a form that lists the users of the current environment and handles its submission by
 * passing the code, the user and the launch fields to ApproveUserCode. The status that comes back
 * picks the message and the HTTP status. Both handlers keep nothing between calls; what they need
 * arrives in the ServiceCall. WritePage puts the shared frame around a body it inserts as is, so a
 * handler must escape variable text first.
 */
#include "tools/platform-sim/DevicesPage.h"

#include <httplib.h>

namespace platformsim {
namespace {

// Works in one pass over the input, so the ampersands it writes are not escaped again. Quotes are
// covered because the result also goes into a quoted attribute. Bytes of multi-byte UTF-8
// characters pass through unchanged.
std::string EscapeHtml(const std::string& text) {
    std::string escaped;
    for (char character : text) {
        switch (character) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += character;
        }
    }
    return escaped;
}

// Missing or non-string names become empty but the blanks stay: first name Ann, no last name and
// handle ann1 give "Ann", two blanks, then "(ann1)". The result is not yet escaped.
std::string DisplayName(const User& user) {
    auto text = [&](const char* key) {
        const nlohmann::json& value = user.profile.value(key, nlohmann::json());
        return value.is_string() ? value.get<std::string>() : std::string();
    };
    return text("firstName") + " " + text("lastName") + " (" + user.handle + ")";
}

void WritePage(ServiceCall& call, int status, const std::string& body) {
    std::string title = "Connect a device - " + EscapeHtml(call.environment.name);
    call.response.status = status;
    call.response.set_content("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" +
                                  title + "</title></head>\n<body><h1>" + title + "</h1>\n" + body +
                                  "</body></html>\n",
                              "text/html; charset=utf-8");
}

}  // namespace

void DevicesPage::Register(ServiceRouter& router) {
    router.Add("devices", HttpMethod::Get, "/", Form);
    // The path must match the action of the form that Form writes.
    router.Add("devices", HttpMethod::Post, "/approve", Approve);
}

void DevicesPage::Form(ServiceCall& call) {
    std::string options;
    for (const User& user : call.environment.users) {
        // The handle is the value the browser sends back as "user", which Approve hands to
        // ApproveUserCode; the display name is just for the reader.
        options += "<option value=\"" + EscapeHtml(user.handle) + "\">" +
                   EscapeHtml(DisplayName(user)) + "</option>\n";
    }
    WritePage(call, 200,
              "<form method=\"post\" action=\"/approve\">\n"
              "<p><label>Code shown on the headset <input name=\"user_code\" "
              "autocomplete=\"off\" required></label></p>\n"
              "<p><label>Sign in as <select name=\"user\">\n" +
                  options +
                  "</select></label></p>\n"
                  "<details><summary>Launch an app instead (optional)</summary>\n"
                  "<p><label>App id <input name=\"appId\"></label></p>\n"
                  "<p><label>Listing id <input name=\"listingId\"></label></p>\n"
                  "<p><label>Package name <input name=\"packageName\"></label></p>\n"
                  "</details>\n"
                  "<p><button type=\"submit\">Connect</button></p>\n</form>\n");
}

void DevicesPage::Approve(ServiceCall& call) {
    const httplib::Request& request = call.request;
    // get_param_value gives an empty string for an absent field, so a form without launch details
    // yields a LaunchApp of three empty strings.
    LaunchApp app{request.get_param_value("appId"), request.get_param_value("listingId"),
                  request.get_param_value("packageName")};
    ApproveStatus status =
        call.state.ApproveUserCode(call.environment.domain, request.get_param_value("user_code"),
                                   request.get_param_value("user"), app);
    // Each case writes its own page and returns. Refusals use 400 except for the unknown code,
    // whereas the admin route answers them with 409.
    switch (status) {
        case ApproveStatus::Approved:
            WritePage(call, 200,
                      "<p id=\"result\">Your device is connected. You can return to the "
                      "headset.</p>\n");
            return;
        case ApproveStatus::UnknownUser:
            WritePage(call, 400, "<p id=\"result\">That user does not exist here.</p>\n");
            return;
        case ApproveStatus::AlreadyApproved:
            WritePage(call, 400, "<p id=\"result\">That code was already used.</p>\n");
            return;
        case ApproveStatus::Expired:
            WritePage(call, 400, "<p id=\"result\">That code has expired.</p>\n");
            return;
        case ApproveStatus::UnknownCode:
            WritePage(call, 404,
                      "<p id=\"result\">That code is not known. Check the code on the headset "
                      "and <a href=\"/\">try again</a>.</p>\n");
            return;
    }
}

}  // namespace platformsim
