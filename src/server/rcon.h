// Admin commands on channel "rcon" (server/rcon.cpp).
#pragma once
#include "server/world.h"

void rcon_command(World* w, Client* c, const char* text);
