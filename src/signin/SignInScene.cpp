/*
 * Builds the sign-in scene in code: one canvas with a domain, a PIN and a welcome screen, plus the
 * player rig and a floor. Small factories make the objects, and BuildSignInScene stores them in
 * the fields of the sync device, device manager, keyboard and numpad, which the button listeners
 * then call. Positions come last, from tables that find objects by name, so a name given at
 * creation and its table entry must change together. Listeners hold handles and test them before
 * use. Just the domain screen starts active.
 */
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
#include "engine/core/Assert.h"
#include "engine/core/Layers.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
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
#include "engine/ui/Selectable.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"

#include <glm/vec2.hpp>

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
// The screens stand this far ahead of where the head starts, at a standing person's eye height
// (the soft lock then keeps them at the head's), a millimetre a canvas unit: 1.2 x 0.9 m at 1 m,
// as readable as the hub's panel.
constexpr float SCREENS_AHEAD = 1.0f;
constexpr float SCREENS_START_HEIGHT = 1.6f;
constexpr float CANVAS_UNIT = 0.001f;
// The floor the user stands on, in metres.
constexpr float FLOOR_SIDE = 20.0f;
constexpr float FLOOR_THICKNESS = 0.1f;
constexpr glm::vec2 SCREENS_SIZE{1200.0f, 900.0f};
const engine::ui::Color PANEL_COLOR = engine::ui::Color::FromBytes(28, 33, 43);
const engine::ui::Color CONTROL_COLOR = engine::ui::Color::FromBytes(56, 69, 87);
const engine::ui::Color FIELD_COLOR = engine::ui::Color::FromBytes(42, 50, 62);

// Goes through RectTransform::CreateObject because the layout step later fetches a RectTransform
// from each object it places, without a null test.
SceneObject& MakeObject(World& world, const char* name, SceneObject* parent, bool active = true) {
    SceneObject& object = RectTransform::CreateObject(world, name, parent);
    if (!active) object.SetActive(false);
    return object;
}

// Returns the component, not the object: callers that set the text later keep the Text, and those
// that show or hide it take Owner().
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
    auto& face = object.AddComponent<engine::ui::Image>();
    face.color = CONTROL_COLOR;
    // The button's graphic is the Image on its own object, so that Image has to exist before this
    // assignment.
    button.targetGraphic = &face;
    // An empty label makes no "Text" child at all. The saved domain prefab relies on this and adds
    // its own, and the Shift key goes without one.
    if (!label.empty()) MakeText(world, "Text", &object, std::move(label));
    if (!active) object.SetActive(false);
    return button;
}

engine::ui::InputField& MakeInputField(World& world, const char* name, SceneObject* parent,
                                       const char* placeholder) {
    SceneObject& object = MakeObject(world, name, parent);
    auto& field = object.AddComponent<engine::ui::InputField>();
    // The child names "Text" and "Placeholder" are the ones Place looks for when it stretches a
    // control's labels over the control.
    field.SetTextComponent(&MakeText(world, "Text", &object, ""));
    field.placeholder = &MakeText(world, "Placeholder", &object, placeholder);
    object.AddComponent<engine::ui::Outline>();
    object.AddComponent<engine::ui::Image>().color = FIELD_COLOR;
    return field;
}

std::shared_ptr<engine::av::Texture> LoadDefaultPicture() {
    auto path = engine::platform::Settings::Current()->ResourcesFolder() / DEFAULT_PICTURE;
    std::ifstream file(path, std::ios::binary);
    // A file that did not open yields no bytes here rather than an error; the decode result below
    // decides what happens next.
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    if (auto texture = engine::av::Texture::Decode(bytes)) return texture;
    // Stands in when decoding gives no texture, so the caller gets a non-null picture in either
    // case.
    return std::make_shared<engine::av::Texture>(64, 64);
}

void RegisterPrefabs() {
    // Building the scene again finds the prefab already registered and leaves it as it is.
    if (engine::Prefabs::Has(SAVED_URL_PREFAB)) return;
    engine::Prefabs::Register(SAVED_URL_PREFAB,
                              [](World& world, SceneObject* parent) -> SceneObject& {
                                  // The empty label keeps MakeButton from adding a "Text" child,
                                  // so the one made on the next line is the single blank label of
                                  // the entry.
                                  Button& button = MakeButton(world, "SavedURL", parent, "");
                                  MakeText(world, "Text", &button.Owner(), "");
                                  return button.Owner();
                              });
}

// The rig, with the device manager's view of it: the vignette and the two controllers. The
// sign-in screens keep to the head's height and heading.
void BuildRig(World& world, ORVELDeviceManager& manager, SceneObject& screens) {
    // Built first, because the manager's three object fields and the camera that the screens
    // follow are all taken from its parts.
    PlayerRigParts rig = BuildPlayerRig(world);
    // The rig's locomotion pulls it down onto the ground; without a floor under it, the head
    // would sink away below the screens, which stop at their lowest height.
    SceneObject& floor = world.CreateObject("Floor");
    floor.layer = engine::layers::GROUND;
    // A box is centred on its object, so lowering it by half its thickness, 0.1 / 2 = 0.05 m, puts
    // the walking surface exactly at height 0.
    floor.transform.localPosition = {0.0f, -FLOOR_THICKNESS / 2.0f, 0.0f};
    floor.AddComponent<engine::physics::BoxCollider>().SetSize(
        {FLOOR_SIDE, FLOOR_THICKNESS, FLOOR_SIDE});
    manager.vignette = &rig.vignette->Owner();
    manager.leftController = &rig.leftManager->Owner();
    manager.rightController = &rig.rightManager->Owner();
    // The lock sits on the root of the screens, so all three move together, whichever of them is
    // showing.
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
    // Copied at this moment, so the domain field must already be stored in `sync` when this
    // function is called.
    keyboard.inputField = sync.urlInputField;
    // The character keys get a parent of their own, apart from Shift, Delete and Enter, so the
    // keyboard can reach them as a group through keyboardCharacters.
    SceneObject& keys = MakeObject(world, "Keys", &object);
    keyboard.keyboardCharacters = &keys;
    // The listeners outlive this function, so they capture this handle by value and test it on
    // each click instead of holding a reference to the local.
    engine::Handle<ORVELKeyboard> handle = &keyboard;

    struct Key {
        std::string name;
        std::string label;
    };
    std::vector<Key> layout;
    // The object name is the capital and the label the small letter: for 'C', 'C' - 'A' + 'a'
    // gives 'c'. The layout tables look keys up by the capital, while the user starts with small
    // letters.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        layout.push_back(
            {std::string(1, letter), std::string(1, static_cast<char>(letter - 'A' + 'a'))});
    }
    for (char digit = '0'; digit <= '9'; ++digit)
        layout.push_back({std::string(1, digit), std::string(1, digit)});
    // The two signs have words as object names, and the same words appear in the key list of
    // LayOutScreens. With 26 letters and 10 digits they make 38 keys.
    layout.push_back({"Dot", "."});
    layout.push_back({"Hyphen", "-"});
    for (const Key& key : layout) {
        Button& button = MakeButton(world, key.name, &keys, key.label);
        // The listener passes on the label itself, not a character copied now, so what the key
        // shows at the time of the click is still available to TypeCharacter.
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
    // Shift starts in its off look, the shift icon with the off colour. Both icons are stored in
    // the keyboard beforehand, so it has the pair at hand when the state changes.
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

// Where an object of the screens stands, in canvas units from the screen's centre (y up), and
// how large its text is (0: as it is).
struct Placement {
    // The path is relative to the screen being laid out, with a slash for a nested object, such as
    // "Timer/Label". The pointer is not owned: its text must last until Place returns.
    const char* path;
    glm::vec2 size;
    glm::vec2 position;
    float fontSize = 0.0f;
    engine::ui::TextAlignment alignment = engine::ui::TextAlignment::Center;
};

void Place(SceneObject& screen, const Placement& placement) {
    // Inactive objects are placed too: the tables name several that start hidden, such as
    // "CodeText" and "Timer". A name that matches nothing trips the assertion below.
    SceneObject* object = screen.FindChild(placement.path);
    ENGINE_ASSERT(object != nullptr, "a sign-in screen lacks a placed object");
    auto* rect = object->GetComponent<RectTransform>();
    rect->SetSizeDelta(placement.size);
    rect->SetAnchoredPosition(placement.position);
    // A text's own size, or a control's labels, which fill it.
    auto style = [&](Text& text) {
        // A font size of 0 keeps the text's own size, but the alignment is applied in either case,
        // so leaving it out of a table entry centres the text.
        if (placement.fontSize > 0.0f) text.fontSize = placement.fontSize;
        text.alignment = placement.alignment;
    };
    if (auto* text = object->GetComponent<Text>()) style(*text);
    // Plain texts and containers are finished here. Without this test, a container with a child
    // called "Text" would have that child stretched over it.
    if (!object->GetComponent<engine::ui::Selectable>()) return;
    for (const char* label : {"Text", "Placeholder"}) {
        SceneObject* child = object->FindChild(label);
        if (!child) continue;
        if (auto* text = child->GetComponent<Text>()) {
            // The label takes the control's whole area, so the alignment set next works against
            // the control's edges. For the domain field, Left puts both the typed text and the
            // placeholder at its left side.
            child->GetComponent<RectTransform>()->StretchToParent();
            style(*text);
        }
    }
}

// Keys of `count` in rows of `perRow`, left to right from the top row at `top`.
void PlaceKeys(SceneObject& parent, const std::vector<std::string>& names, int perRow,
               glm::vec2 key, float gap, float top) {
    // The row is centred on the parent. Ten keys of 90 with gaps of 10 make 10 * 90 + 9 * 10 =
    // 990, so the first centre is at -495 + 45 = -450 and the last at 450.
    const float rowWidth = float(perRow) * key.x + float(perRow - 1) * gap;
    for (std::size_t index = 0; index < names.size(); ++index) {
        // Division gives the row and the remainder the column. Index 37 with ten to a row is row
        // 3, column 7: x is -450 + 7 * 100 = 250 and, from a top of 150 with keys 70 high, y is
        // 150 - 3 * 80 = -90. A short last row therefore starts at the left and is not centred.
        const int column = int(index) % perRow, row = int(index) / perRow;
        Place(parent, {names[index].c_str(),
                       key,
                       {-rowWidth / 2.0f + key.x / 2.0f + float(column) * (key.x + gap),
                        top - float(row) * (key.y + gap)},
                       40.0f});
    }
}

// Gives the screens what a person sees: the panel in front of the head at a readable size, and
// each screen's texts and controls in their places, none over another that shows with it.
void LayOutScreens(SceneObject& root) {
    // The root's position is in metres, while everything below it is in canvas units, which the
    // scale on the next line turns into metres.
    root.transform.localPosition = {0.0f, SCREENS_START_HEIGHT, SCREENS_AHEAD};
    root.transform.localScale = glm::vec3(CANVAS_UNIT);
    root.GetComponent<RectTransform>()->SetSizeDelta(SCREENS_SIZE);
    // Each screen is stretched over the root, so the positions in the tables below count from the
    // middle of the whole panel. The children are fetched without a test, so all three must have
    // been created.
    for (const char* screen : {"Canvas_Sync", "Canvas_PIN", "Canvas_Welcome"})
        root.FindChild(screen)->GetComponent<RectTransform>()->StretchToParent();
    using Align = engine::ui::TextAlignment;

    // The domain screen: the field on top; the keyboard below it until Enter, then the code and
    // its countdown in the keyboard's place.
    SceneObject& sync = *root.FindChild("Canvas_Sync");
    // Entries that share a place are alternatives: the three status texts at y 235, and the two
    // buttons at y -290, all start hidden. The top row fits side by side: the field spans x -530
    // to 30, the next button 50 to 290 and the last 310 to 550. Timer and Keyboard entries with a
    // slash count from their parent's centre; the timer's two texts, aligned right and left, meet
    // around its middle with 10 units between their boxes.
    const Placement syncPlaces[] = {
        {"Title", {1100, 70}, {0, 390}, 48},
        {"URLInputField", {560, 70}, {-250, 300}, 40, Align::Left},
        {"OpenKeyboardButton", {240, 70}, {170, 300}, 26},
        {"SavedDomainsButton", {240, 70}, {430, 300}, 26},
        {"SavedDomains", {400, 300}, {350, 100}},
        {"SyncValidText", {1000, 50}, {0, 235}, 32},
        {"SyncErrorText", {1000, 50}, {0, 235}, 32},
        {"ConnectionErrorText", {1000, 50}, {0, 235}, 32},
        {"NoURLArrowPrompt", {1000, 50}, {0, 185}, 32},
        {"InstructionText", {1000, 80}, {0, 165}, 34},
        {"CodeText", {700, 140}, {0, -10}, 110},
        {"Timer", {500, 50}, {0, -170}},
        {"Timer/Label", {240, 50}, {-125, 0}, 32, Align::Right},
        {"Timer/ExpiresIn", {240, 50}, {125, 0}, 32, Align::Left},
        {"CodeExpiredText", {1000, 50}, {0, -220}, 32},
        {"RegenerateButton", {320, 70}, {0, -290}, 32},
        {"TryAgainButton", {320, 70}, {0, -290}, 32},
        {"ErrorText", {1100, 60}, {0, -410}, 24},
        {"Keyboard", {1100, 480}, {0, -180}},
        {"Keyboard/Keys", {1100, 400}, {0, 40}},
        {"Keyboard/Shift", {90, 70}, {-300, -200}},
        {"Keyboard/Delete", {200, 70}, {0, -200}, 32},
        {"Keyboard/Enter", {200, 70}, {300, -200}, 32},
    };
    for (const Placement& placement : syncPlaces) Place(sync, placement);
    // The order here is the visible one, digits on the top row and letters in the three rows after
    // it. It may differ from the order in BuildKeyboard, since keys are found by name.
    std::vector<std::string> keys;
    for (char digit = '0'; digit <= '9'; ++digit) keys.emplace_back(1, digit);
    for (char letter = 'A'; letter <= 'Z'; ++letter) keys.emplace_back(1, letter);
    keys.insert(keys.end(), {"Dot", "Hyphen"});
    // The 38 keys fill three rows of ten and one of eight, with centres at y 150, 70, -10 and -90
    // inside "Keys".
    PlaceKeys(*sync.FindChild("Keyboard/Keys"), keys, 10, {90, 70}, 10, 150);

    SceneObject& pin = *root.FindChild("Canvas_PIN");
    // The two bottom buttons, each 320 wide and centred at -180 and 180, span -340 to -20 and 20
    // to 340, which leaves 40 units between them.
    const Placement pinPlaces[] = {
        {"Title", {1100, 70}, {0, 390}, 48},
        {"UserName", {1000, 50}, {0, 320}, 36},
        {"DevicesAddress", {1000, 40}, {0, 270}, 28},
        {"PINInputField", {400, 70}, {0, 190}, 44},
        {"IncorrectPin", {1000, 50}, {0, 125}, 32},
        {"Numpad", {340, 320}, {0, -70}},
        {"ConfirmButton", {320, 70}, {-180, -310}, 32},
        {"UseDomainButton", {320, 70}, {180, -310}, 26},
    };
    for (const Placement& placement : pinPlaces) Place(pin, placement);
    // Three keys of 100 with gaps of 10 put the columns at x -110, 0 and 110, and the four rows at
    // y 120, 40, -40 and -120. The outer edges, 160 across and 155 up or down from the centre,
    // stay inside the pad's 340 by 320.
    PlaceKeys(*pin.FindChild("Numpad"),
              {"1", "2", "3", "4", "5", "6", "7", "8", "9", "C", "0", "DeleteButton"}, 3, {100, 70},
              10, 120);

    SceneObject& welcome = *root.FindChild("Canvas_Welcome");
    // From top to bottom these spans do not touch: the title 290 to 370, the picture -10 to 230,
    // the name -115 to -45 and the button -290 to -210.
    const Placement welcomePlaces[] = {
        {"Title", {1100, 80}, {0, 330}, 56},
        {"ProfilePicture", {240, 240}, {0, 110}},
        {"ProfileName", {1000, 70}, {0, -80}, 48},
        {"ContinueButton", {320, 80}, {0, -250}, 36},
    };
    for (const Placement& placement : welcomePlaces) Place(welcome, placement);
}

}  // namespace

void BuildSignInScene(World& world) {
    // Needed before the saved domain entry is instantiated further down under the same prefab
    // name.
    RegisterPrefabs();

    // The image loader outlives scene loads, so it is a root of its own.
    world.CreateObject("ORVELImageLoader").AddComponent<ORVELImageLoader>();

    SceneObject& root = RectTransform::CreateObject(world, "SignIn");
    root.AddComponent<engine::ui::Canvas>();
    root.AddComponent<engine::ui::Image>().color = PANEL_COLOR;
    root.GetComponent<RectTransform>()->SetAnchoredPosition({0.0f, 150.0f});
    world.CreateObject("EventSystem", &root).AddComponent<engine::ui::EventSystem>();
    // The sync device and the manager share the root object, which stays active while the three
    // screens beneath it are switched, so hiding one screen does not deactivate them.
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
    // Stored before BuildKeyboard runs, which copies it into the keyboard, and before
    // SetOutlineColor, which concerns this field's outline.
    sync.urlInputField = &MakeInputField(world, "URLInputField", &syncCanvas, "Environment domain");
    sync.SetOutlineColor("Default");
    // The status messages are complete from the start and merely hidden, so showing one is a
    // matter of activating its object. That is why `sync` keeps the object here and not the Text.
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
    // Kept as a Text, unlike the messages above, because its content is not known yet: it starts
    // both empty and hidden.
    sync.codeText = &MakeText(world, "CodeText", &syncCanvas, "", false);
    // Only the parent is hidden. Its two texts are active themselves, so activating the timer
    // brings up the caption and the countdown in one step.
    SceneObject& timer = MakeObject(world, "Timer", &syncCanvas, false);
    MakeText(world, "Label", &timer, "Expires in");
    sync.expiratesIn = &MakeText(world, "ExpiresIn", &timer, "10:00");
    sync.codeExpiredText =
        &MakeText(world, "CodeExpiredText", &syncCanvas, "The code has expired.", false).Owner();
    sync.connectionErrorText = &MakeText(world, "ConnectionErrorText", &syncCanvas,
                                         "The environment could not be reached.", false)
                                    .Owner();
    sync.ErrorText = &MakeText(world, "ErrorText", &syncCanvas, "");

    // BuildKeyboard fills this in before it returns, so the uses below need no null test. The
    // listeners still get handles, as they run later.
    ORVELKeyboard* keyboard = nullptr;
    BuildKeyboard(world, syncCanvas, sync, keyboard);
    engine::Handle<ORVELKeyboard> keys = keyboard;
    // Opening acts on the object and not on the component, so it has a handle of its own, separate
    // from `keys`.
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
    // The first instance serves as a hidden template. The keyboard receives both it and the
    // prefab's name, so it can refer to the existing entry or make more.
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
    // The error colour is set in advance and the outline left disabled, so marking the field later
    // takes no more than enabling it.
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
    // The numpad gets the same button that carries the listener above, so both act on one control.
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
    // The default stays in `sync` as well as on the image, so it remains available after another
    // picture has been shown.
    sync.defaultProfilePic = LoadDefaultPicture();
    sync.profilePicture->texture = sync.defaultProfilePic;
    Button& continueButton = MakeButton(world, "ContinueButton", &welcome, "Continue");
    // Continue starts locked, and `sync` receives the button below so that it can be unlocked
    // later.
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
    // Has to come last: Place asserts that each named object exists, so laying out before a screen
    // is complete would fail on the first absent name.
    LayOutScreens(root);
}
