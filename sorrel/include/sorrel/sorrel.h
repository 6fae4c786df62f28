// Sorrel: SDK for the USB time-of-flight depth camera.
// Including this header brings in the whole public interface.
#pragma once

#include <sorrel/camera.h>
#include <sorrel/camera_base.h>
#include <sorrel/emulated_camera.h>
#include <sorrel/evt_thread.h>
#include <sorrel/frame_lease.h>
#include <sorrel/lens_conv.h>
#include <sorrel/lens_conv_thread.h>
#include <sorrel/log.h>
#include <sorrel/msg_que.h>
#include <sorrel/playback.h>
#include <sorrel/plfw.h>
#include <sorrel/properties.h>
#include <sorrel/property_types.h>
#include <sorrel/record.h>
#include <sorrel/record_thread.h>
#include <sorrel/stage_command.h>
#include <sorrel/types.h>
#include <sorrel/version.h>
