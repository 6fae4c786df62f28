/*
 * Builds, at compile time, a table that gives each property id its Python name and a reader and
 * writer specialised for the id's value type. readProperty and writeProperty find a key in that
 * table by id or by name, refuse a direction the property lacks, and dispatch through the function
 * pointer. The typed functions convert between Python and the library type and call qor::get or
 * qor::set through the helpers of call.h. bindProperties publishes the same table as
 * sorrel.PROPERTIES. kNames must follow the order of qor::kPropertyIds, which a static_assert
 * enforces.
 */
#include "properties.h"

#include "call.h"

#include <sorrel/property_types.h>

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <type_traits>
#include <utility>

namespace sorrel_py {

namespace {

struct Named {
    unsigned short id;
    const char* name;
};

// The Python name of every property id, in the order of qor::kPropertyIds.
constexpr std::array<Named, qor::kPropertyIds.size()> kNames = {{
    {qor::CMD_DEV_INFO, "dev_info"},         {qor::CMD_FOV, "fov"},
    {qor::CMD_EXT_TRG_TYPE, "ext_trg_type"}, {qor::CMD_EXT_TRG_OFFSET, "ext_trg_offset"},
    {qor::CMD_MODE_LIST, "mode_list"},       {qor::CMD_MODE, "mode"},
    {qor::CMD_IMG_KINDS, "img_kinds"},       {qor::CMD_IMG_FORMAT, "img_format"},
    {qor::CMD_CAM_FILTER, "cam_filter"},     {qor::CMD_LENS_INFO, "lens_info"},
    {qor::CMD_LIGHT_TIMES, "light_times"},   {qor::CMD_AE_STATE, "ae_state"},
    {qor::CMD_AE_INTERVAL, "ae_interval"},   {qor::CMD_RAW_SAT_TH, "raw_sat_th"},
    {qor::CMD_IR_DARK_TH, "ir_dark_th"},     {qor::CMD_INT_SUPP, "int_supp"},
    {qor::CMD_PLAY_TARGET, "play_target"},   {qor::CMD_PLAY_TIME, "play_time"},
    {qor::CMD_PLAY_STATUS, "play_status"},   {qor::CMD_PLAY_PAUSE, "play_pause"},
    {qor::CMD_PLAY_FAST, "play_fast"},       {qor::CMD_PLAY_SLOW, "play_slow"},
    {qor::CMD_PLAY_FORWARD, "play_forward"}, {qor::CMD_PLAY_BACKWARD, "play_backward"},
}};

// Compares position by position, so a reordered, missing or mistyped entry in kNames fails the
// build instead of giving a property the wrong name.
constexpr bool namesCoverEveryId() {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i].id != qor::kPropertyIds[i]) {
            return false;
        }
    }
    return true;
}
static_assert(namesCoverEveryId(), "every property id needs its Python name, in the order of kPropertyIds");

using Reader = py::object (*)(qor::PlFw&, const char* name);
using Writer = void (*)(qor::PlFw&, const char* name, const py::handle& value);

// One row of the dispatch table; both pointers are filled from the library's traits for the id.
struct Access {
    unsigned short id;
    const char* name;
    Reader read;   // null: not readable
    Writer write;  // null: not writable
};

// Matches records with min, max and value members, such as LightTimesInfo; only value matters when
// such a record is set.
template <class T>
concept RangedValue = requires(T t) {
    t.min;
    t.max;
    t.value;
};

// `value` as the property's type T (see writeProperty for the shortcuts).
template <class T>
T fromPython(const char* name, const py::handle& value) {
    try {
        // Python's bool is a subclass of int, so True and False are kept out of the int shortcuts
        // and go through the ordinary cast.
        const bool plainInt = py::isinstance<py::int_>(value) && !py::isinstance<py::bool_>(value);
        if constexpr (RangedValue<T>) {
            if (plainInt) {
                // min and max stay zero; an int 1200 gives a record with value 1200 and min and
                // max 0.
                T ranged{};
                ranged.value = value.cast<decltype(ranged.value)>();
                return ranged;
            }
        } else if constexpr (std::is_same_v<T, qor::PlayBack::PlayTime>) {
            if (plainInt) {
                // The int becomes the record's second member and the first is 0.
                return qor::PlayBack::PlayTime{0, value.cast<std::uint32_t>()};
            }
        } else if constexpr (std::is_enum_v<T>) {
            if (plainInt) {
                // The number is converted without checking that it names an enumerator of T.
                return static_cast<T>(value.cast<std::underlying_type_t<T>>());
            }
        }
        // Anything else, such as an instance of the record class itself, uses the registered
        // converter.
        return value.cast<T>();
    } catch (const py::cast_error&) {
        // A failed shortcut cast, for example an int too large for the field, also ends here as
        // TypeError.
        throw py::type_error(std::string("property '") + name + "' cannot take " + std::string(py::repr(value)));
    }
}

template <unsigned short Id>
py::object readTyped(qor::PlFw& pl, const char* name) {
    qor::PropertyType<Id> value{};
    // The get runs through runUnlocked; on failure raiseError raises with the result and the lines
    // the call produced, otherwise the lines go to printLines before the value is converted.
    const Outcome out = runUnlocked([&] { return qor::get<Id>(pl, value); });
    if (out.result != qor::Success) {
        raiseError(out.result, std::string("get ") + name, qor::kNoStage, out.lines);
    }
    printLines(out.lines);
    return py::cast(std::move(value));
}

template <unsigned short Id>
void writeTyped(qor::PlFw& pl, const char* name, const py::handle& value) {
    using T = qor::PropertyType<Id>;
    // A void value type marks a property that is a bare command, so only None is accepted as its
    // value.
    if constexpr (std::is_void_v<T>) {
        if (!value.is_none()) {
            throw py::type_error(std::string("property '") + name + "' takes no value");
        }
        call(std::string("set ") + name, [&] { return qor::set<Id>(pl); });
    } else {
        // Converted before the call so that a bad value raises TypeError without anything reaching
        // the library.
        const T typed = fromPython<T>(name, value);
        call(std::string("set ") + name, [&] { return qor::set<Id>(pl, typed); });
    }
}

template <std::size_t I>
constexpr Access access() {
    constexpr unsigned short id = qor::kPropertyIds[I];
    Access a{id, kNames[I].name, nullptr, nullptr};
    // Only the directions the traits allow are instantiated, so readTyped and writeTyped never
    // exist for an unsupported direction.
    if constexpr (qor::PropertyTraits<id>::readable) {
        a.read = &readTyped<id>;
    }
    if constexpr (qor::PropertyTraits<id>::writable) {
        a.write = &writeTyped<id>;
    }
    return a;
}

template <std::size_t... I>
constexpr std::array<Access, sizeof...(I)> accessTable(std::index_sequence<I...>) {
    return {access<I>()...};
}

constexpr auto kAccess = accessTable(std::make_index_sequence<qor::kPropertyIds.size()>());

// "CMD_MODE", "Mode" and "mode" all reach the same entry; a key that is neither int nor str, such
// as a float, ends in KeyError.
const Access& find(const py::handle& key) {
    const Access* found = nullptr;
    if (py::isinstance<py::int_>(key)) {
        const int id = key.cast<int>();
        for (const Access& a : kAccess) {
            found = a.id == id ? &a : found;
        }
    } else if (py::isinstance<py::str>(key)) {
        std::string name = key.cast<std::string>();
        // The cast to unsigned char keeps std::tolower defined for bytes above 127.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (name.rfind("cmd_", 0) == 0) {
            name.erase(0, 4);
        }
        for (const Access& a : kAccess) {
            found = name == a.name ? &a : found;
        }
    }
    if (found == nullptr) {
        throw py::key_error("no property " + std::string(py::repr(key)) + " (see sorrel.PROPERTIES)");
    }
    return *found;
}

}  // namespace

py::object readProperty(qor::PlFw& pl, const py::handle& key) {
    const Access& a = find(key);
    // TypeError rather than KeyError, because the name exists but the property is write-only.
    if (a.read == nullptr) {
        throw py::type_error(std::string("property '") + a.name + "' cannot be read");
    }
    return a.read(pl, a.name);
}

void writeProperty(qor::PlFw& pl, const py::handle& key, const py::handle& value) {
    const Access& a = find(key);
    if (a.write == nullptr) {
        throw py::type_error(std::string("property '") + a.name + "' cannot be written");
    }
    a.write(pl, a.name, value);
}

void bindProperties(py::module_& m) {
    py::dict table;
    for (const Access& a : kAccess) {
        // An entry reads, for example, "mode": (id, True, True), with the id as its number.
        table[a.name] = py::make_tuple(a.id, a.read != nullptr, a.write != nullptr);
    }
    m.attr("PROPERTIES") = table;
}

}  // namespace sorrel_py
