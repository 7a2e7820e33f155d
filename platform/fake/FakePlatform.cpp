/*
 * Builds the Platform from the fake members; the pictures folder can use files.root() because
 * files is declared before pictures.
 */
#include "platform/fake/FakePlatform.h"

#include <filesystem>

#include "platform/framework/Application.h"

FakePlatform::FakePlatform()
    : pictures((std::filesystem::path(files.root()) / "Resources").string()),
      platform{clock, pointer, idle, power, shell, processes, dockTile, appEvents, wake, version, files, desktop, pictures} {}

void FakePlatform::attach(Application& application) { application.attach(platform, loop); }
