// EditMode: what the rotate, translate and scale commands act on.
#pragma once

enum class EditMode { None, Node, Patch, Object };
