// Typed property access: each property id bound to its value type at
// compile time, so that a value of the wrong type does not compile.
//
//   std::uint8_t mode = 0;
//   qor::get<qor::CMD_MODE>(pl, mode);             // Result, mode filled
//   auto [r, info] = qor::get<qor::CMD_DEV_INFO>(pl);
//   qor::set<qor::CMD_LIGHT_TIMES>(pl, qor::LightTimesInfo{0, 0, 1200});
//   qor::set<qor::CMD_PLAY_PAUSE>(pl);             // ids that take no value
//
// `device` is a PlFw, a Camera, or anything with the same property calls
// (getCamProperty/setCamProperty or getProperty/setProperty). Results,
// threads and ownership are those of the untyped call underneath, which
// stays available: the typed forms only fix the pointer's type.
#pragma once

#include <sorrel/properties.h>
#include <sorrel/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <type_traits>
#include <vector>

namespace qor {

// The value type of property `Id` and whether it can be read and written.
// Defined for exactly the ids of the table in properties.h; any other id
// has no traits, and get / set for it do not compile.
template <unsigned short Id>
struct PropertyTraits;

namespace detail {
template <class T, bool Readable, bool Writable>
struct PropertyEntry {
    using type = T;  // void: the property takes no value
    static constexpr bool readable = Readable;
    static constexpr bool writable = Writable;
};
}  // namespace detail

// clang-format off
template <> struct PropertyTraits<CMD_DEV_INFO> : detail::PropertyEntry<DeviceInfo, true, false> {};
template <> struct PropertyTraits<CMD_FOV> : detail::PropertyEntry<CamFov, true, false> {};
template <> struct PropertyTraits<CMD_EXT_TRG_TYPE> : detail::PropertyEntry<ExtTriggerType, true, true> {};
template <> struct PropertyTraits<CMD_EXT_TRG_OFFSET> : detail::PropertyEntry<std::uint8_t, true, true> {};
template <> struct PropertyTraits<CMD_MODE_LIST> : detail::PropertyEntry<std::vector<ModeInfo>, true, false> {};
template <> struct PropertyTraits<CMD_MODE> : detail::PropertyEntry<std::uint8_t, true, true> {};
template <> struct PropertyTraits<CMD_IMG_KINDS> : detail::PropertyEntry<ImgOutKind, true, true> {};
template <> struct PropertyTraits<CMD_IMG_FORMAT> : detail::PropertyEntry<ImageFormats, true, false> {};
template <> struct PropertyTraits<CMD_CAM_FILTER> : detail::PropertyEntry<CamFilterInfo, true, false> {};
template <> struct PropertyTraits<CMD_LENS_INFO> : detail::PropertyEntry<LensInfo, true, false> {};
template <> struct PropertyTraits<CMD_LIGHT_TIMES> : detail::PropertyEntry<LightTimesInfo, true, true> {};
template <> struct PropertyTraits<CMD_AE_STATE> : detail::PropertyEntry<bool, true, true> {};
template <> struct PropertyTraits<CMD_AE_INTERVAL> : detail::PropertyEntry<AEIntervalInfo, true, true> {};
template <> struct PropertyTraits<CMD_RAW_SAT_TH> : detail::PropertyEntry<SignalThresholdInfo, true, true> {};
template <> struct PropertyTraits<CMD_IR_DARK_TH> : detail::PropertyEntry<SignalThresholdInfo, true, true> {};
template <> struct PropertyTraits<CMD_INT_SUPP> : detail::PropertyEntry<IntSuppInfo, true, true> {};
template <> struct PropertyTraits<CMD_PLAY_TARGET> : detail::PropertyEntry<std::filesystem::path, true, true> {};
template <> struct PropertyTraits<CMD_PLAY_TIME> : detail::PropertyEntry<PlayBack::PlayTime, true, true> {};
template <> struct PropertyTraits<CMD_PLAY_STATUS> : detail::PropertyEntry<PlayStatus, true, false> {};
template <> struct PropertyTraits<CMD_PLAY_PAUSE> : detail::PropertyEntry<void, false, true> {};
template <> struct PropertyTraits<CMD_PLAY_FAST> : detail::PropertyEntry<void, false, true> {};
template <> struct PropertyTraits<CMD_PLAY_SLOW> : detail::PropertyEntry<void, false, true> {};
template <> struct PropertyTraits<CMD_PLAY_FORWARD> : detail::PropertyEntry<std::uint32_t, false, true> {};
template <> struct PropertyTraits<CMD_PLAY_BACKWARD> : detail::PropertyEntry<std::uint32_t, false, true> {};
// clang-format on

// Every property id, in ascending order (the ids PropertyTraits covers).
inline constexpr std::array<unsigned short, 24> kPropertyIds = {
    CMD_DEV_INFO,     CMD_FOV,           CMD_EXT_TRG_TYPE, CMD_EXT_TRG_OFFSET, CMD_MODE_LIST,  CMD_MODE,
    CMD_IMG_KINDS,    CMD_IMG_FORMAT,    CMD_CAM_FILTER,   CMD_LENS_INFO,      CMD_LIGHT_TIMES, CMD_AE_STATE,
    CMD_AE_INTERVAL,  CMD_RAW_SAT_TH,    CMD_IR_DARK_TH,   CMD_INT_SUPP,       CMD_PLAY_TARGET, CMD_PLAY_TIME,
    CMD_PLAY_STATUS,  CMD_PLAY_PAUSE,    CMD_PLAY_FAST,    CMD_PLAY_SLOW,      CMD_PLAY_FORWARD, CMD_PLAY_BACKWARD,
};

// The value type of property `Id`.
template <unsigned short Id>
using PropertyType = typename PropertyTraits<Id>::type;

// What a typed get returns when the value comes back by value.
template <class T>
struct PropertyValue {
    Result result = Failed;
    T value{};  // valid only when result is Success
};

namespace detail {
template <class Device>
Result readProperty(Device& device, unsigned short id, void* value) {
    if constexpr (requires { device.getCamProperty(id, value); }) {
        return device.getCamProperty(id, value);
    } else {
        return device.getProperty(id, value);
    }
}

template <class Device>
Result writeProperty(Device& device, unsigned short id, const void* value) {
    if constexpr (requires { device.setCamProperty(id, value); }) {
        return device.setCamProperty(id, value);
    } else {
        return device.setProperty(id, value);
    }
}
}  // namespace detail

// Reads property `Id` into `value`, the caller's storage of its type.
template <unsigned short Id, class Device>
    requires(PropertyTraits<Id>::readable)
Result get(Device& device, PropertyType<Id>& value) {
    return detail::readProperty(device, Id, &value);
}

// Reads property `Id` into a new value.
template <unsigned short Id, class Device>
    requires(PropertyTraits<Id>::readable)
PropertyValue<PropertyType<Id>> get(Device& device) {
    PropertyValue<PropertyType<Id>> out;
    out.result = detail::readProperty(device, Id, &out.value);
    return out;
}

// Writes property `Id`; the value is read during the call only.
template <unsigned short Id, class Device>
    requires(PropertyTraits<Id>::writable && !std::is_void_v<PropertyType<Id>>)
Result set(Device& device, const PropertyType<Id>& value) {
    return detail::writeProperty(device, Id, &value);
}

// Writes property `Id` that takes no value (pause, faster, slower).
template <unsigned short Id, class Device>
    requires(PropertyTraits<Id>::writable && std::is_void_v<PropertyType<Id>>)
Result set(Device& device) {
    return detail::writeProperty(device, Id, nullptr);
}

}  // namespace qor
