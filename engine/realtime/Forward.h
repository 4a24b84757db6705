/*
 * Declares the realtime types by name alone, so a header that merely points or refers to them need
 * not include their definitions or risk an include cycle.
 */
#pragma once

namespace engine::realtime {

class InProcessRoomServer;
class NatsRoomConnection;
class PropertyBase;
class RealtimeComponentBase;
class RealtimeModel;
class RealtimeTransform;
class RealtimeTransformModel;
class RealtimeView;
class RoomAddress;
class RoomAvatarManager;
class RoomClient;
class RoomConnection;
class RoomConnectionListener;
class UpdateWriter;
struct RoomSettings;
template <typename T>
class Property;
template <typename TModel>
class RealtimeComponent;
template <typename T>
struct ValueTypeOf;

}  // namespace engine::realtime
