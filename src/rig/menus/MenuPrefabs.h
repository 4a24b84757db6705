#pragma once

#include "engine/core/Forward.h"

// The menus of the rig, as scene content; `WatchMenuManager` shows the one of the scene. The
// Vistrium menu is the one the shared scene shows: a small panel with the hub button, the
// passthrough switch, and the menu's classification banner, hidden until the menu choice shows it
// for the user's type. The wrist menu has the banner and the hub button.
//
// VistriumMenu                 UIElement
//   Canvas_VistriumMenu        Canvas (scale 0.001: 300 x 250 units = 0.3 x 0.25 m)
//     Classification           the banner (hidden)
//     HubButton                Button "Hub": opens the hub panel "UI_ORVEL_Hub" by name
//     PassthroughButton        Button "Passthrough": the scene makes it the passthrough switch
//   Canvas_ZidoVozo            Canvas below it (300 x 80 units), with the ZidoVozo permission's
//     ZidoVozoToggle           Toggle "ZidoVozo", TQXRToggleZidoVozo: the mode
//     KZNButton                Button "KZN", ORVELTransportPlayer, TQXRGoToKZN
//
// Build it after the ZidoVozo permission and the KZN destination: the KZN button reads both when
// it is made.
engine::SceneObject& BuildVistriumMenu(engine::World& world, engine::SceneObject* parent = nullptr);

// WristMenu                    UIElement (hidden), on the wrist it is built on
//   Canvas_WristMenu           Canvas (scale 0.0004: 300 x 160 units = 0.12 x 0.064 m)
//     Classification, HubButton as above
engine::SceneObject& BuildWristMenu(engine::World& world, engine::SceneObject& wrist);
