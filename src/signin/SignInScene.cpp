#include "src/signin/SignInScene.h"

#include "src/rig/comfort/ORVELSoftCameraLock.h"
#include "src/rig/comfort/ORVELVignette.h"
#include "src/rig/input/ORVELControllerManager.h"
#include "src/rig/player/PlayerRig.h"
#include "src/signin/authentication/ORVELDeviceManager.h"
#include "src/signin/authentication/ORVELImageLoader.h"
#include "src/signin/authentication/ORVELKeyboard.h"
#include "src/signin/authentication/ORVELLoadScene.h"
#include "src/signin/authentication/ORVELNumpad.h"
#include "src/signin/authentication/ORVELSyncDevice.h"
#include "src/signin/launcher/TQXRLaunchFromWeb.h"

#include "engine/av/Texture.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace {

using engine::SceneObject;
using engine::World;
using engine::ui::Button;
using engine::ui::ListenerKind;
using engine::ui::RectTransform;
using engine::ui::Text;

constexpr const char* SAVED_URL_PREFAB = "Prefabs/ORVEL_SavedURL";
// The sign-in screens never sink below this, in metres, however low the head.
constexpr float SCREENS_LOWEST = 1.2f;
constexpr const char* DEFAULT_PICTURE = "signin/DefaultProfilePicture.png";

SceneObject& MakeObject(World& world, const char* name, SceneObject* parent, bool active = true) {
    SceneObject& object = RectTransform::CreateObject(world, name, parent);
    if (!active) object.SetActive(false);
    return object;
}

Text& MakeText(World& world, const char* name, SceneObject* parent, std::string text,
               bool active = true) {
    SceneObject& object = MakeObject(world, name, parent, active);
    Text& label = object.AddComponent<Text>();
    label.text = std::move(text);
    return label;
}

// A button with a text label child "Text".
Button& MakeButton(World& world, const std::string& name, SceneObject* parent, std::string label,
                   bool active = true) {
    SceneObject& object = RectTransform::CreateObject(world, name, parent);
    Button& button = object.AddComponent<Button>();
    button.targetGraphic = &object.AddComponent<engine::ui::Image>();
    if (!label.empty()) MakeText(world, "Text", &object, std::move(label));
    if (!active) object.SetActive(false);
    return button;
}

engine::ui::InputField& MakeInputField(World& world, const char* name, SceneObject* parent,
                                       const char* placeholder) {
    SceneObject& object = MakeObject(world, name, parent);
    auto& field = object.AddComponent<engine::ui::InputField>();
    field.SetTextComponent(&MakeText(world, "Text", &object, ""));
    field.placeholder = &MakeText(world, "Placeholder", &object, placeholder);
    object.AddComponent<engine::ui::Outline>();
    return field;
}

std::shared_ptr<engine::av::Texture> LoadDefaultPicture() {
    auto path = engine::platform::Settings::Current()->ResourcesFolder() / DEFAULT_PICTURE;
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    if (auto texture = engine::av::Texture::Decode(bytes)) return texture;
    return std::make_shared<engine::av::Texture>(64, 64);
}

void RegisterPrefabs() {
    if (engine::Prefabs::Has(SAVED_URL_PREFAB)) return;
    engine::Prefabs::Register(SAVED_URL_PREFAB,
                              [](World& world, SceneObject* parent) -> SceneObject& {
                                  Button& button = MakeButton(world, "SavedURL", parent, "");
                                  MakeText(world, "Text", &button.Owner(), "");
                                  return button.Owner();
                              });
}

// The rig, with the device manager's view of it: the vignette and the two controllers. The
// sign-in screens keep to the head's height and heading.
void BuildRig(World& world, ORVELDeviceManager& manager, SceneObject& screens) {
    PlayerRigParts rig = BuildPlayerRig(world);
    manager.vignette = &rig.vignette->Owner();
    manager.leftController = &rig.leftManager->Owner();
    manager.rightController = &rig.rightManager->Owner();
    auto& lock = screens.AddComponent<ORVELSoftCameraLock>();
    lock.trackedCamera = rig.camera;
    lock.limitYLow = SCREENS_LOWEST;
    lock.SetVerticalTracking(true);
    lock.SetHorizontalTracking(true);
}

void BuildKeyboard(World& world, SceneObject& canvas, ORVELSyncDevice& sync,
                   ORVELKeyboard*& keyboardOut) {
    SceneObject& object = MakeObject(world, "Keyboard", &canvas);
    auto& keyboard = object.AddComponent<ORVELKeyboard>();
    keyboardOut = &keyboard;
    keyboard.inputField = sync.urlInputField;
    SceneObject& keys = MakeObject(world, "Keys", &object);
    keyboard.keyboardCharacters = &keys;
    engine::Handle<ORVELKeyboard> handle = &keyboard;

    struct Key {
        std::string name;
        std::string label;
    };
    std::vector<Key> layout;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        layout.push_back(
            {std::string(1, letter), std::string(1, static_cast<char>(letter - 'A' + 'a'))});
    }
    for (char digit = '0'; digit <= '9'; ++digit)
        layout.push_back({std::string(1, digit), std::string(1, digit)});
    layout.push_back({"Dot", "."});
    layout.push_back({"Hyphen", "-"});
    for (const Key& key : layout) {
        Button& button = MakeButton(world, key.name, &keys, key.label);
        engine::Handle<Text> label = button.Owner().GetComponentInChildren<Text>();
        button.onClick.AddListener(
            [handle, label] {
                if (handle) handle->TypeCharacter(label);
            },
            ListenerKind::Persistent);
    }

    Button& shift = MakeButton(world, "Shift", &object, "");
    keyboard.shiftImage = shift.Owner().GetComponent<engine::ui::Image>();
    keyboard.shiftIcon = std::make_shared<engine::ui::Sprite>("ShiftIcon", nullptr);
    keyboard.capsIcon = std::make_shared<engine::ui::Sprite>("CapsIcon", nullptr);
    keyboard.shiftImage->sprite = keyboard.shiftIcon;
    keyboard.shiftImage->color = keyboard.shiftColorOff;
    shift.onClick.AddListener(
        [handle] {
            if (handle) handle->ShiftPress();
        },
        ListenerKind::Persistent);
    MakeButton(world, "Delete", &object, "Delete")
        .onClick.AddListener(
            [handle] {
                if (handle) handle->DeleteCharacter();
            },
            ListenerKind::Persistent);
    MakeButton(world, "Enter", &object, "Enter")
        .onClick.AddListener(
            [handle] {
                if (handle) handle->EnterPress();
            },
            ListenerKind::Persistent);
}

}  // namespace

void BuildSignInScene(World& world) {
    RegisterPrefabs();

    // The image loader outlives scene loads, so it is a root of its own.
    world.CreateObject("ORVELImageLoader").AddComponent<ORVELImageLoader>();

    SceneObject& root = RectTransform::CreateObject(world, "SignIn");
    root.AddComponent<engine::ui::Canvas>();
    root.GetComponent<RectTransform>()->SetSizeDelta({1200.0f, 900.0f});
    root.GetComponent<RectTransform>()->SetAnchoredPosition({0.0f, 150.0f});
    world.CreateObject("EventSystem", &root).AddComponent<engine::ui::EventSystem>();
    auto& sync = root.AddComponent<ORVELSyncDevice>();
    auto& manager = root.AddComponent<ORVELDeviceManager>();
    root.AddComponent<TQXRLaunchFromWeb>();
    manager.deviceType = ORVELDeviceManager::DeviceType::Desktop;
    manager.authenticationUI = &root;
    BuildRig(world, manager, root);
    engine::Handle<ORVELSyncDevice> device = &sync;

    // The domain screen.
    SceneObject& syncCanvas = MakeObject(world, "Canvas_Sync", &root);
    sync.syncCanvas = &syncCanvas;
    MakeText(world, "Title", &syncCanvas, "Sign in to your environment");
    sync.urlInputField = &MakeInputField(world, "URLInputField", &syncCanvas, "Environment domain");
    sync.SetOutlineColor("Default");
    sync.syncErrorText = &MakeText(world, "SyncErrorText", &syncCanvas,
                                   "This domain is not valid or cannot be reached.", false)
                              .Owner();
    sync.syncValidText =
        &MakeText(world, "SyncValidText", &syncCanvas, "Environment found.", false).Owner();
    sync.noURLArrowPrompt = &MakeText(world, "NoURLArrowPrompt", &syncCanvas,
                                      "Check the spelling of the domain.", false)
                                 .Owner();
    sync.instructionText = &MakeText(world, "InstructionText", &syncCanvas,
                                     "On another device, open the devices page of your environment "
                                     "and enter this code:",
                                     false)
                                .Owner();
    sync.codeText = &MakeText(world, "CodeText", &syncCanvas, "", false);
    SceneObject& timer = MakeObject(world, "Timer", &syncCanvas, false);
    MakeText(world, "Label", &timer, "Expires in");
    sync.expiratesIn = &MakeText(world, "ExpiresIn", &timer, "10:00");
    sync.codeExpiredText =
        &MakeText(world, "CodeExpiredText", &syncCanvas, "The code has expired.", false).Owner();
    sync.connectionErrorText = &MakeText(world, "ConnectionErrorText", &syncCanvas,
                                         "The environment could not be reached.", false)
                                    .Owner();
    sync.ErrorText = &MakeText(world, "ErrorText", &syncCanvas, "");

    ORVELKeyboard* keyboard = nullptr;
    BuildKeyboard(world, syncCanvas, sync, keyboard);
    engine::Handle<ORVELKeyboard> keys = keyboard;
    engine::Handle<SceneObject> keyboardObject = &keyboard->Owner();
    // Regenerate and try again ask for a new code for the domain in the field, as Enter does.
    Button& regenerate =
        MakeButton(world, "RegenerateButton", &syncCanvas, "Get a new code", false);
    regenerate.onClick.AddListener(
        [keys] {
            if (keys) keys->EnterPress();
        },
        ListenerKind::Persistent);
    sync.RegenerateButton = &regenerate.Owner();
    Button& tryAgain = MakeButton(world, "TryAgainButton", &syncCanvas, "Try again", false);
    tryAgain.onClick.AddListener(
        [keys] {
            if (keys) keys->EnterPress();
        },
        ListenerKind::Persistent);
    sync.tryAgainButton = &tryAgain.Owner();
    // Opening the keyboard selects the domain field, and its outline says so.
    MakeButton(world, "OpenKeyboardButton", &syncCanvas, "Type a domain")
        .onClick.AddListener(
            [keyboardObject, device] {
                if (keyboardObject) keyboardObject->SetActive(true);
                if (device) device->SetOutlineColor("Selected");
            },
            ListenerKind::Persistent);
    SceneObject& saved = MakeObject(world, "SavedDomains", &syncCanvas);
    SceneObject* savedTemplate = engine::Prefabs::Instantiate(world, SAVED_URL_PREFAB, &saved);
    savedTemplate->SetActive(false);
    keyboard->savedURL = savedTemplate;
    keyboard->savedURLPrefab = SAVED_URL_PREFAB;
    MakeButton(world, "SavedDomainsButton", &syncCanvas, "Saved domains")
        .onClick.AddListener(
            [keys] {
                if (keys) keys->URLList();
            },
            ListenerKind::Persistent);

    // The PIN screen.
    SceneObject& pinCanvas = MakeObject(world, "Canvas_PIN", &root, false);
    sync.pinCanvas = &pinCanvas;
    MakeText(world, "Title", &pinCanvas, "Enter your PIN");
    sync.refreshUserName = &MakeText(world, "UserName", &pinCanvas, "");
    sync.pinURL = &MakeText(world, "DevicesAddress", &pinCanvas, "");
    auto& pinField = MakeInputField(world, "PINInputField", &pinCanvas, "PIN");
    pinField.SetContentType(engine::ui::InputContentType::Pin);
    pinField.SetCharacterLimit(ORVELNumpad::PIN_LENGTH);
    pinField.Owner().GetComponent<engine::ui::Outline>()->effectColor =
        engine::ui::Color::FromBytes(240, 68, 56);
    pinField.Owner().GetComponent<engine::ui::Outline>()->SetEnabled(false);
    sync.pinInputField = &pinField;
    sync.incorrectPin =
        &MakeText(world, "IncorrectPin", &pinCanvas, "Incorrect PIN. Please try again.", false)
             .Owner();
    SceneObject& pad = MakeObject(world, "Numpad", &pinCanvas);
    auto& numpad = pad.AddComponent<ORVELNumpad>();
    numpad.input = &pinField;
    for (char digit = '0'; digit <= '9'; ++digit)
        MakeButton(world, std::string(1, digit), &pad, std::string(1, digit));
    MakeButton(world, "C", &pad, "C");
    MakeButton(world, "DeleteButton", &pad, "");
    Button& confirm = MakeButton(world, "ConfirmButton", &pinCanvas, "Confirm");
    confirm.onClick.AddListener(
        [device] {
            if (device) device->RefreshWithPIN();
        },
        ListenerKind::Persistent);
    numpad.confirmButton = &confirm;
    MakeButton(world, "UseDomainButton", &pinCanvas, "Sign in with a code instead")
        .onClick.AddListener(
            [device] {
                if (device) device->ShowSync();
            },
            ListenerKind::Persistent);

    // The welcome screen.
    SceneObject& welcome = MakeObject(world, "Canvas_Welcome", &root, false);
    sync.welcomeCanvas = &welcome;
    MakeText(world, "Title", &welcome, "Welcome");
    sync.profileNameText = &MakeText(world, "ProfileName", &welcome, "");
    SceneObject& picture = MakeObject(world, "ProfilePicture", &welcome);
    sync.profilePicture = &picture.AddComponent<engine::ui::RawImage>();
    sync.defaultProfilePic = LoadDefaultPicture();
    sync.profilePicture->texture = sync.defaultProfilePic;
    Button& continueButton = MakeButton(world, "ContinueButton", &welcome, "Continue");
    continueButton.interactable = false;
    auto& loader = continueButton.Owner().AddComponent<ORVELLoadScene>();
    loader.sceneIndex = 2;
    engine::Handle<ORVELLoadScene> load = &loader;
    continueButton.onClick.AddListener(
        [load] {
            if (load) load->LoadScene();
        },
        ListenerKind::Persistent);
    sync.continueButton = &continueButton;
}
