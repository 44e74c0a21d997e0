"""Where the bar's buttons are, from the bar's geometry (left, top, width, height).

The upper button group keeps 2 px from the bar's top and right edges (Hide,
Configure, Exit, 17 px each); the lower one 1 px from the right and bottom
edges (Logout, Add Budget Types). Each position is a button's centre."""


def _upper(geometry, index):
    left, top, width, _ = geometry
    return left + width - 53 + 17 * index + 8, top + 2 + 8


def _lower(geometry, index):
    left, top, width, height = geometry
    return left + width - 37 + 1 + 17 * index + 8, top + height - 19 + 8


def hide_button(geometry):
    return _upper(geometry, 0)


def configure_button(geometry):
    return _upper(geometry, 1)


def exit_button(geometry):
    return _upper(geometry, 2)


def logout_button(geometry):
    return _lower(geometry, 0)


def add_budget_types_button(geometry):
    return _lower(geometry, 1)
