#pragma once

// Registers the hub's panel templates with the engine's prefab registry: "Prefabs/UI_ORVEL_Hub"
// (the hub panel: browser, error overlay, permissions table and details areas) and
// "Prefabs/UI_HubCard" (one listing card). Safe to call more than once.
void RegisterHubPrefabs();
