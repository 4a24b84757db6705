/*
 * Fills a permissions table from one asset's permission record. PopulateTable drives the work: it
 * resets labels and cells, switches on a cell for each listed right, derives an audience's level
 * from how many rights it has, and then writes the marking rows and the creator texts. Audience
 * and right names are matched to labels and rows by object name, and names without a match are
 * skipped. The reset has to come first, because the later steps only switch cells on and touch
 * only the audiences the record lists. The marking block is used only when the connection's
 * environment type contains "cui".
 */
#include "src/hub/permissions/UI_PermissionPopulate.h"

#include "src/hub/listings/RichText.h"
#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/signin/connection/Communications.h"

#include "engine/core/AsciiText.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

using TQHubData::TextOr;

namespace {

const engine::ui::Color TEAL = engine::ui::Color::FromBytes(0, 187, 201);
const engine::ui::Color RED = engine::ui::Color::FromBytes(255, 0, 0);

// False while no browser exists, so the labels then get their commercial icon.
bool IsGov() {
    UI_HubListings_V2* browser = UI_HubListings_V2::instance.Get();
    return browser != nullptr && browser->IsGov;
}

// A marking row is its text and the row object around it.
void ShowRow(engine::ui::Text* text, bool shown) {
    if (text == nullptr) return;
    // Text and row are switched together, so a row hidden for one record comes back whole when a
    // later record fills it.
    text->Owner().SetActive(shown);
    if (engine::SceneObject* row = text->Owner().Parent()) row->SetActive(shown);
}

void SetText(engine::ui::Text* text, const std::string& value) {
    if (text != nullptr) text->text = value;
}

// Writes a record back as JSON, every field under its key (absent ones as null).
struct JsonWriter {
    nlohmann::json& out;

    // Overload resolution prefers this plain function for strings, so lists of strings and lists
    // of records can both go through Element.
    static nlohmann::json Element(const std::string& value) { return value; }
    template <typename T>
    static nlohmann::json Element(const T& record) {
        nlohmann::json object = nlohmann::json::object();
        JsonWriter writer{object};
        // The record's fields go to the operator() overloads below, which choose the JSON form by
        // type; nested records recurse through Element with a writer of their own.
        T::Visit(writer, record);
        return object;
    }

    void operator()(const char* name, const TQHubData::Text& value) {
        out[name] = value ? nlohmann::json(*value) : nlohmann::json(nullptr);
    }
    void operator()(const char* name, bool value) { out[name] = value; }
    void operator()(const char* name, std::int32_t value) { out[name] = value; }
    template <typename T>
    void operator()(const char* name, const TQHubData::List<T>& value) {
        if (!value) {
            out[name] = nullptr;
            return;
        }
        nlohmann::json list = nlohmann::json::array();
        for (const T& element : *value) list.push_back(Element(element));
        out[name] = std::move(list);
    }
    template <typename T>
    void operator()(const char* name, const TQHubData::Nested<T>& value) {
        out[name] = value ? Element(*value) : nlohmann::json(nullptr);
    }
};

}  // namespace

std::shared_ptr<engine::av::Texture> UI_PermissionPopulate::UserPicture() {
    const auto& profile = Communications::Connection::userProfile;
    return profile ? profile->profilePicData : nullptr;
}

void UI_PermissionPopulate::Start() {
    // The match is case-sensitive and accepts "cui" anywhere in the type. PopulateTable makes the
    // same test before filling the block, so the two must stay in step.
    bool cui = Communications::Connection::envType.find("cui") != std::string::npos;
    if (Details) Details->SetActive(cui);
    if (HideDetailsButton) HideDetailsButton->SetActive(cui);
}

void UI_PermissionPopulate::ResetTable() {
    bool isGov = IsGov();
    for (const auto& label : permissionsLabels) {
        if (!label) continue;
        if (engine::ui::Image* status = label->labelStatus.Get()) {
            status->sprite = spriteNone;
            status->color = RED;
        }
        if (engine::ui::Text* word = label->labelStatusText.Get()) word->text = "None";
        label->SetGroupIcon(isGov);
    }
    for (const auto& row : permissionsRows) {
        if (!row) continue;
        // The cell's whole object is switched off, which is the state TogglePermission reverses.
        for (engine::ui::Image* cell : row->Cells()) cell->Owner().SetActive(false);
    }
}

void UI_PermissionPopulate::TogglePermission(const std::string& groupName,
                                             const std::string& permissionName) {
    UI_PermissionsRow* row = UI_PermissionsRow::Find(permissionsRows, permissionName);
    if (row == nullptr) return;
    if (engine::ui::Image* cell = row->CellFor(groupName)) cell->Owner().SetActive(true);
}

void UI_PermissionPopulate::SetGroupPermissionLevel(const std::string& groupName, int accessLevel) {
    UI_PermissionsLabel* label = UI_PermissionsLabel::Find(permissionsLabels, groupName);
    if (label == nullptr) return;
    // Starts from the "Limited" look, which stands for 1 to 4 and for anything above 5. Level 5
    // swaps sprite and word but keeps teal; 0 and below also turn red.
    std::shared_ptr<engine::ui::Sprite> sprite = spriteLimited;
    engine::ui::Color color = TEAL;
    const char* word = "Limited";
    if (accessLevel == 5) {
        sprite = spriteAll;
        word = "All";
    } else if (accessLevel < 1) {
        sprite = spriteNone;
        color = RED;
        word = "None";
    }
    if (engine::ui::Image* status = label->labelStatus.Get()) {
        status->sprite = sprite;
        status->color = color;
    }
    if (engine::ui::Text* text = label->labelStatusText.Get()) text->text = word;
}

void UI_PermissionPopulate::PopulateTable(const TQHubData::TQPermission& p,
                                          const std::string& creatorHandle) {
    ResetTable();
    if (profilePicture) {
        // Without a signed-in picture the texture already on the image stays.
        if (auto picture = UserPicture()) profilePicture->texture = picture;
    }
    if (p.userAccessRights) {
        for (const auto& entry : *p.userAccessRights) {
            const std::string audience = TextOr(entry.audience);
            // The level is the number of rights listed, whether or not a row matches them. For
            // "Members" with "View" and "Edit", the cells statusMembers of Row_View and Row_Edit
            // are shown, the count is 2 and Label_Company reads "Limited". An absent rights list
            // counts 0 and reads "None".
            int count = 0;
            if (entry.rights) {
                for (const auto& right : *entry.rights) {
                    TogglePermission(audience, TextOr(right.right));
                    ++count;
                }
            }
            SetGroupPermissionLevel(audience, count);
        }
    }
    engine::log::Info(JsonWriter::Element(p).dump());
    if (Communications::Connection::envType.find("cui") != std::string::npos) FillMarkings(p);
    SetText(createdBy.Get(), RichText::Escape(TextOr(p.userCreatorName)));
    SetText(handle.Get(), RichText::Escape(creatorHandle));
    SetText(groupAccess.Get(), RichText::Escape(TextOr(p.groupCreatorName)));
}

// Each optional row is written only when its data is there, then shown or hidden by the same
// condition, so old text may remain in a hidden row. Record values are escaped before they are
// joined to the position tag, which keeps them from being read as tags themselves.
void UI_PermissionPopulate::FillMarkings(const TQHubData::TQPermission& p) {
    if (p.distributionStatement) {
        SetText(distributionStatement.Get(),
                "<pos=40%>" + RichText::Escape(TextOr(p.distributionStatement->title)));
    }
    ShowRow(distributionStatement.Get(), p.distributionStatement != nullptr);

    const std::string received = TextOr(p.classification);
    // Only this word, in any letter case, is shown as received with its first letter raised:
    // "unclassified" becomes "Unclassified". Everything else reads "CUI". The match also proves
    // the string is not empty, which the access to its first character needs.
    if (engine::ToLowerAscii(received) == "unclassified") {
        std::string capitalised = received;
        capitalised[0] =
            static_cast<char>(std::toupper(static_cast<unsigned char>(capitalised[0])));
        SetText(classification.Get(), "<pos=24%>" + RichText::Escape(capitalised));
    } else {
        SetText(classification.Get(), "<pos=24%>CUI");
    }

    std::string dataRights = "<pos=22%>";
    if (p.dataRight) dataRights += RichText::Escape(TextOr(p.dataRight->title));
    bool dataRightsShown = p.dataRight != nullptr;
    // Data right and licence share one row. A title "Limited" with the licence "BY" gives "Limited
    // + Creative Commons BY"; without a data right the text is just "Creative Commons BY". The
    // dereference below relies on TextOr giving an empty string for an absent field.
    if (!TextOr(p.creativeCommons).empty()) {
        dataRights = p.dataRight ? dataRights + " + " : "<pos=22%>";
        dataRightsShown = true;
        dataRights += "Creative Commons " + RichText::Escape(*p.creativeCommons);
    }
    SetText(permissions.Get(), dataRights);
    ShowRow(permissions.Get(), dataRightsShown);

    const TQHubData::TQMarking* limited = nullptr;
    if (p.markings) {
        // The first marking of this exact type wins. The loop must go by reference, because the
        // pointer kept in limited refers to the element inside the record.
        for (const auto& marking : *p.markings) {
            if (TextOr(marking.type) == "Limited Dissemination") {
                limited = &marking;
                break;
            }
        }
    }
    if (limited != nullptr) {
        std::string text = "<pos=9%>" + RichText::Escape(TextOr(limited->title));
        // "USA" is written out, so each listed code follows a comma: "FRA" and "GBR" give " - REL
        // to USA, FRA, GBR". An absent or empty list adds nothing.
        if (p.releaseCountries && !p.releaseCountries->empty()) {
            text += " - REL to USA";
            for (const auto& country : *p.releaseCountries)
                text += ", " + RichText::Escape(TextOr(country.countryCode));
        }
        SetText(ldc.Get(), text);
    }
    ShowRow(ldc.Get(), limited != nullptr);

    const TQHubData::TQContact* contact = p.contactInformation.get();
    // The first name decides whether the row is shown; phone and email are appended only when they
    // have text. "Ann", "Lee" and phone "555" without an email give "Ann Lee, 555".
    bool hasContact = contact != nullptr && !TextOr(contact->firstName).empty();
    if (hasContact) {
        std::string text = "<pos=9%>" + RichText::Escape(*contact->firstName) + " " +
                           RichText::Escape(TextOr(contact->lastName));
        if (!TextOr(contact->phone).empty()) text += ", " + RichText::Escape(*contact->phone);
        if (!TextOr(contact->email).empty()) text += ", " + RichText::Escape(*contact->email);
        SetText(poc.Get(), text);
    }
    ShowRow(poc.Get(), hasContact);

    bool hasAgencies = p.designatingAgencies && !p.designatingAgencies->empty();
    if (hasAgencies) {
        std::string text = "<pos=24%>";
        for (std::size_t index = 0; index < p.designatingAgencies->size(); ++index) {
            if (index > 0) text += ", ";
            text += RichText::Escape((*p.designatingAgencies)[index]);
        }
        SetText(controlledBy.Get(), text);
    }
    ShowRow(controlledBy.Get(), hasAgencies);
}
