#include "src/hub/versions/UI_VersionDropdown.h"

#include "src/hub/versions/UI_DTDropdown.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace {

using engine::ui::Color;

template <typename T>
T* Part(engine::SceneObject* target, const char* path) {
    if (target == nullptr) return nullptr;
    engine::SceneObject* child = target->FindChild(path);
    return child ? child->GetComponent<T>() : nullptr;
}

engine::SceneObject* ChildNamed(engine::SceneObject* target, const char* path) {
    return target ? target->FindChild(path) : nullptr;
}

const Color DIM_ICON{1.0f, 1.0f, 1.0f, 0.5f};
const Color GREY_43{43.0f / 255.0f, 43.0f / 255.0f, 43.0f / 255.0f, 0.5f};
const Color GREY_128{128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 0.5f};

}  // namespace

std::string UI_VersionDropdown::VersionIconName(const TQHubData::Text& certifiedBy,
                                                const TQHubData::Text& authorizedBy, bool isMine) {
    std::string name = certifiedBy ? "UI_Version_Certified" : "UI_Version_NotCertified";
    if (authorizedBy) name += "Authoritative";
    if (isMine) name += "MyOrg";
    return name;
}

std::string UI_VersionDropdown::VersionTitle(const TQHubData::Text& versionLabel,
                                             const TQHubData::Text& versionName) {
    if (versionLabel && (*versionLabel == "1.0" || *versionLabel == "1.0.0")) return "Original";
    return TQHubData::TextOr(versionName);
}

void UI_VersionDropdown::Awake() {
    if (!dropdown) dropdown = Owner().GetComponent<UI_DTDropdown>();
    CaptureFace();
}

void UI_VersionDropdown::CaptureFace() {
    if (templateFace || !selectedVersion) return;
    engine::SceneObject* face = selectedVersion.Get();
    FaceLook look;
    if (auto* image = Part<engine::ui::Image>(face, "EnvironmentIcon")) {
        look.environmentSprite = image->sprite;
        look.environmentColor = image->color;
    }
    if (auto* image = Part<engine::ui::Image>(face, "OrgIcon")) {
        look.orgSprite = image->sprite;
        look.orgColor = image->color;
    }
    if (auto* image = Part<engine::ui::Image>(face, "RemixIcon")) {
        look.remixSprite = image->sprite;
        look.remixColor = image->color;
        look.remixShown = image->Owner().ActiveSelf();
    }
    if (auto* text = Part<engine::ui::Text>(face, "VersionNumber")) look.numberColor = text->color;
    if (auto* text = Part<engine::ui::Text>(face, "VersionTitle")) {
        look.titleColor = text->color;
        look.titleShown = text->Owner().ActiveSelf();
    }
    if (auto* replace = ChildNamed(face, "ReplaceTitle")) look.replaceShown = replace->ActiveSelf();
    if (auto* text = Part<engine::ui::Text>(face, "ReplaceTitle/ReplaceTitleText"))
        look.replaceText = text->text;
    if (auto* toggle =
            face->GetComponentInChildren<engine::ui::Toggle>(engine::IncludeInactive::Yes)) {
        look.toggleInteractable = toggle->interactable;
    }
    templateFace = look;
}

void UI_VersionDropdown::ResetFace() {
    CaptureFace();
    if (!templateFace || !selectedVersion) return;
    engine::SceneObject* face = selectedVersion.Get();
    const FaceLook& look = *templateFace;
    if (auto* image = Part<engine::ui::Image>(face, "EnvironmentIcon")) {
        image->sprite = look.environmentSprite;
        image->color = look.environmentColor;
    }
    if (auto* image = Part<engine::ui::Image>(face, "OrgIcon")) {
        image->sprite = look.orgSprite;
        image->color = look.orgColor;
    }
    if (auto* image = Part<engine::ui::Image>(face, "RemixIcon")) {
        image->sprite = look.remixSprite;
        image->color = look.remixColor;
        image->Owner().SetActive(look.remixShown);
    }
    if (auto* text = Part<engine::ui::Text>(face, "VersionNumber")) text->color = look.numberColor;
    if (auto* text = Part<engine::ui::Text>(face, "VersionTitle")) {
        text->color = look.titleColor;
        text->Owner().SetActive(look.titleShown);
    }
    if (auto* replace = ChildNamed(face, "ReplaceTitle")) replace->SetActive(look.replaceShown);
    if (auto* text = Part<engine::ui::Text>(face, "ReplaceTitle/ReplaceTitleText"))
        text->text = look.replaceText;
    if (auto* toggle =
            face->GetComponentInChildren<engine::ui::Toggle>(engine::IncludeInactive::Yes)) {
        toggle->interactable = look.toggleInteractable;
    }
}

void UI_VersionDropdown::SetAssociatedListingAndCard(std::shared_ptr<TQHubData::TQListing> l,
                                                     engine::SceneObject* card) {
    if (!dropdown) return;
    dropdown->associatedListing = std::move(l);
    dropdown->associatedCard = card;
}

void UI_VersionDropdown::SetListVersionRemix(bool versionRemix, engine::SceneObject* version) {
    engine::SceneObject* target = version ? version : selectedVersion.Get();
    if (!versionRemix) {
        if (auto* image = Part<engine::ui::Image>(target, "RemixIcon")) {
            image->sprite.reset();
            image->color = Color{1.0f, 1.0f, 1.0f, 0.0f};
        }
        return;
    }
    hasRemix = true;
}

void UI_VersionDropdown::SetListVersionTitle(const std::string& versionTitle,
                                             engine::SceneObject* version) {
    engine::SceneObject* target = version ? version : selectedVersion.Get();
    if (auto* text = Part<engine::ui::Text>(target, "VersionTitle")) text->text = versionTitle;
}

void UI_VersionDropdown::SetListVersionNumber(const std::string& versionNumber,
                                              engine::SceneObject* version) {
    engine::SceneObject* target = version ? version : selectedVersion.Get();
    if (auto* text = Part<engine::ui::Text>(target, "VersionNumber")) text->text = versionNumber;
}

void UI_VersionDropdown::SetVersionRemix(bool remix, engine::SceneObject* version) {
    engine::SceneObject* target = version ? version : selectedVersion.Get();
    if (auto* remixIcon = ChildNamed(target, "RemixIcon")) remixIcon->SetActive(remix);
}

void UI_VersionDropdown::SetListVersionEnvironmentType(const std::string& chip,
                                                       engine::SceneObject* version) {
    engine::SceneObject* target = version ? version : selectedVersion.Get();
    if (target == nullptr) return;
    auto* environment = Part<engine::ui::Image>(target, "EnvironmentIcon");
    auto* org = Part<engine::ui::Image>(target, "OrgIcon");
    auto* remix = Part<engine::ui::Image>(target, "RemixIcon");
    auto* number = Part<engine::ui::Text>(target, "VersionNumber");
    auto* title = Part<engine::ui::Text>(target, "VersionTitle");
    engine::SceneObject* replace = ChildNamed(target, "ReplaceTitle");
    auto* replaceText = Part<engine::ui::Text>(target, "ReplaceTitle/ReplaceTitleText");
    auto* toggle = target->GetComponentInChildren<engine::ui::Toggle>(engine::IncludeInactive::Yes);

    auto setSprite = [](engine::ui::Image* image,
                        const std::shared_ptr<engine::ui::Sprite>& sprite) {
        if (image) image->sprite = sprite;
    };
    auto dimIcons = [&] {
        if (org) org->color = DIM_ICON;
        if (remix) remix->color = DIM_ICON;
    };
    auto clearIcons = [&] {
        if (org) org->sprite.reset();
        if (remix) remix->sprite.reset();
    };
    auto disable = [&] {
        if (toggle) toggle->interactable = false;
    };
    auto replaceTitle = [&](const char* text) {
        if (title) title->Owner().SetActive(false);
        if (text != nullptr) {
            if (replace) replace->SetActive(true);
            if (replaceText) replaceText->text = text;
        }
    };

    if (chip == "production" || chip == "ProductionMyOrg") {
        setSprite(environment, productionMyOrgSprite);
    } else if (chip == "sandbox" || chip == "SandboxMyOrg") {
        setSprite(environment, sanboxMyOrgSprite);
    } else if (chip == "Locked" || chip == "ArchivedMyOrg") {
        setSprite(environment, chip == "Locked" ? lockedSprite : archivedMyOrgSprite);
        dimIcons();
        if (number) number->color = GREY_43;
        if (title) title->color = GREY_128;
        disable();
    } else if (chip == "ModerationMyOrg") {
        setSprite(environment, moderationSprite);
        dimIcons();
        if (number) number->color = GREY_43;
        replaceTitle("Under Moderation");
        disable();
    } else if (chip == "Archived") {
        setSprite(environment, archivedSprite);
        clearIcons();
        if (number) number->color = GREY_43;
        replaceTitle("Archived");
        disable();
    } else if (chip == "Moderation") {
        setSprite(environment, nullptr);
        clearIcons();
        if (number) number->color = GREY_43;
        replaceTitle(nullptr);
        disable();
    } else if (chip == "Suspended") {
        setSprite(environment, suspendedSprite);
        replaceTitle("Suspended");
    }
}
