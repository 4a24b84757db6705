/*
 * Builds the user's rig and a room to try it in, wiring objects, components and input actions
 * together in code. BuildPlayerRig makes the actions first, then the body, camera, vignette,
 * locomotion providers and controllers, and hands the same action references to the parts that
 * read them and to the managers that switch them. Creation order matters, because the update order
 * within a frame follows from it. PlayerRigParts carries the results out, and BuildRigRoom uses it
 * to connect its teleport targets to the rig's provider, so the rig has to be built first.
 */
#include "src/rig/player/PlayerRig.h"

#include "src/rig/comfort/ORVELVignette.h"
#include "src/rig/gaze/TQXRGazeInteractable.h"
#include "src/rig/gaze/TQXRGazeInteractor.h"
#include "src/rig/input/ORVELControllerManager.h"
#include "src/rig/player/ORVELPlayerManager.h"
#include "src/rig/player/ORVELTeleportAnchor.h"
#include "src/rig/player/ORVELTransportOutput.h"
#include "src/rig/player/ORVELTransportPlayer.h"

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/ViewVignette.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/TemplateParts.h"
#include "engine/xr/Camera.h"
#include "engine/xr/ContinuousMoveProvider.h"
#include "engine/xr/ContinuousTurnProvider.h"
#include "engine/xr/InputActionAsset.h"
#include "engine/xr/InputActionManager.h"
#include "engine/xr/LocomotionMediator.h"
#include "engine/xr/NearFarInteractor.h"
#include "engine/xr/SnapTurnProvider.h"
#include "engine/xr/TeleportationAnchor.h"
#include "engine/xr/TeleportationArea.h"
#include "engine/xr/TeleportationProvider.h"
#include "engine/xr/TrackedPoseDriver.h"
#include "engine/xr/XROrigin.h"
#include "engine/xr/XRRayInteractor.h"

#include <string>

namespace {

using engine::SceneObject;
using engine::World;
using namespace engine::xr;

// Length of one fade in seconds; a transport that fades out and back in spends twice this, 1 s, on
// the two clips.
constexpr double FADE_SECONDS = 0.5;
constexpr float CAPSULE_RADIUS = 0.2f;
// The room's gaze targets stand across the room.
constexpr float GAZE_DISTANCE = 10.0f;

// Every layer but the ZidoVozo one, which that mode adds to the casts' masks.
constexpr unsigned INTERACTION_MASK = ~(1u << engine::layers::ZIDO_VOZO);
// The layers the teleport ray can hit. The room puts its floor and its teleport anchor on GROUND,
// so a new target needs one of these two layers to be found.
constexpr unsigned TELEPORT_MASK = (1u << engine::layers::DEFAULT) | (1u << engine::layers::GROUND);

// One hand's action references. Several parts receive the same reference, for example `move` goes
// to both the move provider and the controller manager, so switching the action in the manager
// also silences it for the provider.
struct HandActions {
    InputActionReferencePtr teleportMode, teleportModeCancel, move, turn, snapTurn, uiScroll,
        select, uiPress, trigger, thumbstickTouched, triggerTouched, triggerValue, gripValue;
};

// Adds one hand's actions to the asset and returns references to them. The hand's name prefixes
// each action, giving "Left/Move" and "Right/Move", which keeps the two sets apart in the one
// asset.
HandActions AddHandActions(InputActionAsset& asset, XRNode node, const std::string& hand) {
    auto add = [&](const std::string& name, InputActionType type, const char* control,
                   ControlPart part) {
        return InputActionReference::Create(
            asset.Add(hand + "/" + name, type, {InputBinding{node, control, part}}));
    };
    using Type = InputActionType;
    HandActions actions;
    // Teleport Mode, Move, Turn, Snap Turn and UI Scroll read the same thumbstick, so one push
    // would drive several of them if they were live together. ORVELControllerManager decides which
    // are enabled; an action added on this stick needs a place in those rules too.
    actions.teleportMode = add("Teleport Mode", Type::Button, "thumbstick", ControlPart::AxisY);
    // The grip serves twice: its pressed state cancels a teleport, while its analog value drives
    // Select below.
    actions.teleportModeCancel =
        add("Teleport Mode Cancel", Type::Button, "grip", ControlPart::Pressed);
    actions.move = add("Move", Type::Value, "thumbstick", ControlPart::Axis);
    actions.turn = add("Turn", Type::Value, "thumbstick", ControlPart::AxisX);
    actions.snapTurn = add("Snap Turn", Type::Value, "thumbstick", ControlPart::AxisX);
    actions.uiScroll = add("UI Scroll", Type::Value, "thumbstick", ControlPart::Axis);
    actions.select = add("Select", Type::Button, "grip", ControlPart::Value);
    actions.uiPress = add("UI Press", Type::Button, "trigger", ControlPart::Value);
    actions.trigger = add("Trigger", Type::Button, "trigger", ControlPart::Value);
    actions.thumbstickTouched =
        add("Thumbstick Touched", Type::Button, "thumbstick", ControlPart::Touched);
    actions.triggerTouched = add("Trigger Touched", Type::Button, "trigger", ControlPart::Touched);
    actions.triggerValue = add("Trigger Value", Type::Value, "trigger", ControlPart::Value);
    actions.gripValue = add("Grip Value", Type::Value, "grip", ControlPart::Value);
    return actions;
}

// Makes one hand under the tracking origin: a tracked object with a near-far interactor and a
// teleport ray as children, and the manager that swaps them. `smoothMotion` and `smoothTurn`
// choose between smooth movement and teleport, and between smooth and snap turn.
ORVELControllerManager& BuildController(World& world, SceneObject& origin, XRNode node,
                                        const std::string& name, const HandActions& actions,
                                        bool smoothMotion, bool smoothTurn) {
    SceneObject& controller = world.CreateObject(name, &origin);
    controller.AddComponent<TrackedPoseDriver>().node = node;

    SceneObject& nearFarObject = world.CreateObject("NearFarInteractor", &controller);
    auto& nearFar = nearFarObject.AddComponent<NearFarInteractor>();
    nearFar.selectInput = actions.select;
    nearFar.uiPressInput = actions.uiPress;
    // The manager gets this same scroll action below, so it can turn scrolling on for a hovered
    // panel and off again for locomotion.
    nearFar.uiScrollInput = actions.uiScroll;
    nearFar.nearCastMask = INTERACTION_MASK;
    nearFar.farCastMask = INTERACTION_MASK;

    SceneObject& teleportObject = world.CreateObject("TeleportInteractor", &controller);
    auto& teleport = teleportObject.AddComponent<XRRayInteractor>();
    // The ray selects with the action that starts teleport mode, so letting the thumbstick go is
    // also the ray's select release.
    teleport.selectInput = actions.teleportMode;
    teleport.raycastMask = TELEPORT_MASK;

    // After the interactors, so that in a frame the ray handles its release before the rules
    // switch it off.
    auto& manager = controller.AddComponent<ORVELControllerManager>();
    manager.nearFarInteractor = &nearFar;
    manager.teleportInteractor = &teleport;
    manager.teleportModeInput = actions.teleportMode;
    manager.teleportModeCancelInput = actions.teleportModeCancel;
    manager.moveInput = actions.move;
    manager.turnInput = actions.turn;
    manager.snapTurnInput = actions.snapTurn;
    manager.UIScrollInput = actions.uiScroll;
    manager.smoothMotion = smoothMotion;
    manager.smoothTurn = smoothTurn;
    return manager;
}

// Hangs the darkening on the camera, so it moves with the head, and connects the animator's clip
// events to the vignette. `trackingState` must already refer to an action, since it is
// dereferenced here without a check.
ORVELVignette& BuildVignette(World& world, SceneObject& camera, SceneObject& origin,
                             const InputActionReferencePtr& trackingState) {
    SceneObject& vignetteObject = world.CreateObject("Vignette", &camera);
    // The vignette's opacity is its darkening: whole when the rig is made (the view starts faded
    // out), gone once the view has faded in.
    auto& animator = vignetteObject.AddComponent<engine::ui::Animator>();
    // Both clips last FADE_SECONDS and differ in the opacity they end at: 0 for a clear view, 1
    // for a dark one.
    animator.AddClip({"FadeIn", ORVELVignette::FADE_IN, true, FADE_SECONDS, 0.0f});
    animator.AddClip({"FadeOut", ORVELVignette::FADE_OUT, true, FADE_SECONDS, 1.0f});
    vignetteObject.AddComponent<engine::render::ViewVignette>();
    auto& vignette = vignetteObject.AddComponent<ORVELVignette>();
    vignette.playerXROrigin = &origin;
    vignette.headCamera = &camera;
    // The callback keeps its own shared pointer to the action, so the action outlives the local
    // reference that BuildPlayerRig passes in.
    std::shared_ptr<InputAction> tracking = trackingState->action()->shared_from_this();
    vignette.trackingStateInput = [tracking] { return tracking->InProgress(); };
    engine::Handle<ORVELVignette> handle = &vignette;
    // Connects one clip event to one vignette method. The listener copies the handle and the
    // method pointer, because the locals they come from are gone when the event fires, and it
    // checks the handle in case the vignette has been destroyed by then.
    auto bind = [&](engine::Event<>& event, void (ORVELVignette::*call)()) {
        event.AddListener(
            [handle, call] {
                if (handle) (handle.Get()->*call)();
            },
            engine::ListenerKind::Persistent);
    };
    bind(animator.ClipStarted("FadeIn"), &ORVELVignette::InvokeFadeInStartEvents);
    bind(animator.ClipEnded("FadeIn"), &ORVELVignette::InvokeFadeInEndEvents);
    bind(animator.ClipStarted("FadeOut"), &ORVELVignette::InvokeFadeOutStartEvents);
    bind(animator.ClipEnded("FadeOut"), &ORVELVignette::InvokeFadeOutEndEvents);
    return vignette;
}

// A sign whose button transports the user to the room's transport output, a teleport anchor,
// and a gaze target that reports its activation.
void BuildRoomMarkers(World& world, SceneObject& room,
                      const engine::Handle<TeleportationProvider>& provider) {
    namespace ui = engine::ui;
    SceneObject& output = world.CreateObject("TransportOutput", &room);
    output.transform.localPosition = {-3.0f, 0.0f, -3.0f};
    // A quarter turn about the vertical takes +Z to +X, so a user arriving at (-3, 0, -3) faces
    // along the south wall towards the east one.
    output.transform.localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    auto& destination = output.AddComponent<ORVELTransportOutput>();

    SceneObject& sign = world.CreateObject("TransportSign", &room);
    sign.transform.localPosition = {-1.5f, 1.4f, 2.0f};
    SceneObject& canvas = ui::MakeRect(world, "Canvas", &sign, {400.0f, 200.0f});
    // At a thousandth of a metre per unit the 400 x 200 canvas is 0.4 x 0.2 m, and its button 0.3
    // x 0.12 m.
    canvas.transform.localScale = glm::vec3(0.001f);
    canvas.AddComponent<ui::Canvas>();
    canvas.AddComponent<ui::Image>();
    ui::Button& button =
        ui::MakeButton(world, "TransportButton", &canvas, "Transport", {300.0f, 120.0f}, {});
    auto& transport = button.Owner().AddComponent<ORVELTransportPlayer>();
    // The destination is the one reference set here; the player, vignette and locomotion handles
    // are not filled in by this function.
    transport.transportOutput = &destination;
    engine::Handle<ORVELTransportPlayer> control = &transport;
    button.onClick.AddListener(
        [control] {
            if (control) control->TransportPlayer();
        },
        engine::ListenerKind::Persistent);

    SceneObject& anchorObject = world.CreateObject("TeleportAnchor", &room);
    anchorObject.transform.localPosition = {3.0f, 0.0f, -3.0f};
    anchorObject.AddComponent<ORVELTeleportAnchor>();
    // The slab is centred on y = 0 and 0.05 m thick, so its top is 0.025 m above the floor's. A
    // ray coming down from above therefore meets the anchor before the floor beneath it.
    anchorObject.AddComponent<engine::physics::BoxCollider>().SetSize({1.0f, 0.05f, 1.0f});
    anchorObject.layer = engine::layers::GROUND;
    anchorObject.AddComponent<TeleportationAnchor>().teleportationProvider = provider;

    SceneObject& target = world.CreateObject("GazeTarget", &room);
    target.transform.localPosition = {1.5f, 1.6f, 2.5f};
    // The gaze cast needs a collider to hit. This cube is about 2.9 m from the room's middle
    // horizontally, well within GAZE_DISTANCE.
    target.AddComponent<engine::physics::BoxCollider>().SetSize(glm::vec3(0.3f));
    auto& interactable = target.AddComponent<TQXRGazeInteractable>();
    SceneObject& fillCanvas = ui::MakeRect(world, "Canvas", &target, {300.0f, 40.0f}, {});
    // The cube reaches 0.15 m above its centre and the bar is 0.04 m high, so at 0.25 m the bar
    // floats 0.08 m clear of it.
    fillCanvas.transform.localPosition = {0.0f, 0.25f, 0.0f};
    fillCanvas.transform.localScale = glm::vec3(0.001f);
    fillCanvas.AddComponent<ui::Canvas>();
    ui::Image& fill = ui::MakeImage(world, "Fill", &fillCanvas, {300.0f, 40.0f});
    // The bar is for display, so it must not take pointer hits.
    fill.raycastTarget = false;
    // The fill amount shows on an image of the Filled type; it starts empty, and the interactable
    // gets the image as its timer.
    fill.type = ui::ImageType::Filled;
    fill.SetFillAmount(0.0f);
    interactable.timerImage = &fill;
    interactable.onInteract.AddListener([] { engine::log::Info("The gaze target was activated"); },
                                        engine::ListenerKind::Persistent);
}

}  // namespace

// Creates the rig switched off, fills in its references, switches it on and returns its parts.
// Anything added to the rig later in this function belongs before the final SetActive, or it may
// wake without its references.
PlayerRigParts BuildPlayerRig(World& world, const PlayerRigOptions& options) {
    PlayerRigParts parts;
    parts.actions = std::make_shared<InputActionAsset>();
    InputActionAsset& asset = *parts.actions;
    HandActions left = AddHandActions(asset, XRNode::LeftHand, "Left");
    HandActions right = AddHandActions(asset, XRNode::RightHand, "Right");
    // Tracking belongs to the head, not to a hand, so this action is made apart from the two sets;
    // the vignette polls whether it is in progress.
    auto trackingState = InputActionReference::Create(asset.Add(
        "Head/Tracking State", InputActionType::Value, {{XRNode::Head, "", ControlPart::Tracked}}));

    // Built switched off and switched on whole, so every component wakes with its references set.
    SceneObject& rig = world.CreateObject("PlayerRig");
    rig.SetActive(false);
    rig.tag = "Player";
    parts.rig = &rig;
    auto& capsule = rig.AddComponent<engine::physics::CharacterController>();
    // Only the radius is fixed here. ORVELPlayerManager sets the capsule's height from the head
    // during physics steps.
    capsule.SetRadius(CAPSULE_RADIUS);

    SceneObject& originObject = world.CreateObject("XRRig", &rig);
    auto& origin = originObject.AddComponent<XROrigin>();
    SceneObject& offset = world.CreateObject("CameraOffset", &originObject);
    // The origin has to know both the offset object and, below, the camera: the head pose is
    // applied under the offset, not directly under the origin.
    origin.cameraFloorOffsetObject = &offset;
    SceneObject& cameraObject = world.CreateObject("MainCamera", &offset);
    cameraObject.tag = Camera::MAIN_CAMERA_TAG;
    cameraObject.AddComponent<TrackedPoseDriver>().node = XRNode::Head;
    auto& camera = cameraObject.AddComponent<Camera>();
    // The camera starts with the same mask as the casts, so objects on the ZidoVozo layer are not
    // drawn while that layer is left out.
    camera.cullingMask = INTERACTION_MASK;
    origin.camera = &camera;
    auto& gaze = cameraObject.AddComponent<TQXRGazeInteractor>();
    gaze.raycastMask = INTERACTION_MASK;
    gaze.maxGazeDistance = GAZE_DISTANCE;
    parts.origin = &origin;
    parts.camera = &camera;
    parts.vignette = &BuildVignette(world, cameraObject, originObject, trackingState);

    // Before the controllers: a teleport the ray asks for lands in the next frame's update.
    SceneObject& locomotionObject = world.CreateObject("Locomotion", &rig);
    auto& mediator = locomotionObject.AddComponent<LocomotionMediator>();
    mediator.xrOrigin = &origin;
    mediator.characterController = &capsule;
    locomotionObject.AddComponent<TeleportationProvider>().mediator = &mediator;
    auto& move = locomotionObject.AddComponent<ContinuousMoveProvider>();
    move.mediator = &mediator;
    // Both hands feed one provider. A hand set to teleport is kept out by its manager disabling
    // its Move action, not by leaving it off this list.
    move.moveInputs = {left.move, right.move};
    auto& turn = locomotionObject.AddComponent<ContinuousTurnProvider>();
    turn.mediator = &mediator;
    turn.turnInputs = {left.turn, right.turn};
    // The smooth and the snap turn provider exist side by side on the same stick axis; the
    // managers' `smoothTurn` settles which one receives input.
    auto& snap = locomotionObject.AddComponent<SnapTurnProvider>();
    snap.mediator = &mediator;
    snap.turnInputs = {left.snapTurn, right.snapTurn};
    parts.locomotion = &mediator;

    // Hand poses are in the tracking space, as the head's (the camera offset adds nothing on a
    // floor-tracked headset).
    parts.leftManager = &BuildController(world, originObject, XRNode::LeftHand, "LeftController",
                                         left, options.leftSmoothMotion, options.smoothTurn);
    parts.rightManager = &BuildController(world, originObject, XRNode::RightHand, "RightController",
                                          right, options.rightSmoothMotion, options.smoothTurn);

    // Receives the origin to read the head's height from and the capsule to apply it to, along
    // with both hands' touch and analog actions.
    auto& player = rig.AddComponent<ORVELPlayerManager>();
    player.playerXROrigin = &origin;
    player.playerCharacterController = &capsule;
    player.leftThumbstickTouched = left.thumbstickTouched;
    player.leftTriggerTouched = left.triggerTouched;
    player.leftTriggerValue = left.triggerValue;
    player.leftGripValue = left.gripValue;
    player.rightThumbstickTouched = right.thumbstickTouched;
    player.rightTriggerTouched = right.triggerTouched;
    player.rightTriggerValue = right.triggerValue;
    player.rightGripValue = right.gripValue;
    parts.playerManager = &player;
    // Last in the rig's update order: the rules switch interactors on input before the frame's
    // later objects and the scenario look, and the hands act on it from the next frame.
    world.CreateObject("InputActions", &rig)
        .AddComponent<InputActionManager>()
        .actionAssets.push_back(parts.actions);
    // Wakes the whole hierarchy at once, now that the references between its parts are in place.
    rig.SetActive(true);
    return parts;
}

// Builds a walled floor with the sample markers. Without a locomotion mediator in `rig` the room
// is still made, but its teleport targets get no provider.
SceneObject& BuildRigRoom(World& world, const PlayerRigParts& rig) {
    SceneObject& room = world.CreateObject("RigRoom");
    SceneObject& floor = world.CreateObject("Floor", &room);
    floor.layer = engine::layers::GROUND;
    // Half the 0.1 m thickness below zero, which puts the walking surface exactly at y = 0.
    floor.transform.localPosition = {0.0f, -0.05f, 0.0f};
    floor.AddComponent<engine::physics::BoxCollider>().SetSize({20.0f, 0.1f, 20.0f});
    auto& area = floor.AddComponent<TeleportationArea>();
    // The teleportation provider sits on the same object as the mediator, so it is reached through
    // the mediator's owner.
    if (rig.locomotion)
        area.teleportationProvider = rig.locomotion->Owner().GetComponent<TeleportationProvider>();

    struct Wall {
        const char* name;
        glm::vec3 position;
        glm::vec3 size;
    };
    // The walls are 0.2 m thick and centred 5.1 m out, so their inner faces stand at 5 m and
    // enclose 10 x 10 m. The 10.4 m length reaches the outer faces at 5.2 m, which closes the
    // corners. Centred at 1.5 m, they rise from the floor to 3 m.
    const Wall walls[] = {{"WallNorth", {0.0f, 1.5f, 5.1f}, {10.4f, 3.0f, 0.2f}},
                          {"WallSouth", {0.0f, 1.5f, -5.1f}, {10.4f, 3.0f, 0.2f}},
                          {"WallEast", {5.1f, 1.5f, 0.0f}, {0.2f, 3.0f, 10.4f}},
                          {"WallWest", {-5.1f, 1.5f, 0.0f}, {0.2f, 3.0f, 10.4f}}};
    for (const Wall& wall : walls) {
        SceneObject& object = world.CreateObject(wall.name, &room);
        object.transform.localPosition = wall.position;
        object.AddComponent<engine::physics::BoxCollider>().SetSize(wall.size);
    }
    // The anchor gets the provider the floor uses, so both kinds of target send their teleports to
    // the same place.
    BuildRoomMarkers(world, room, area.teleportationProvider);
    return room;
}
