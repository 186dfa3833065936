#include "app/gtk/root_view.h"

namespace quillfen::gtk {

namespace {

// Leading and trailing are resolved here, not by GTK's START and END: those swap the edges for a
// right-to-left direction but keep the constants' signs, so every margin would point outwards.
GtkConstraintAttribute toGtk(RootView::Attribute attribute, bool rightToLeft) {
  switch (attribute) {
    case RootView::Attribute::top:
      return GTK_CONSTRAINT_ATTRIBUTE_TOP;
    case RootView::Attribute::bottom:
      return GTK_CONSTRAINT_ATTRIBUTE_BOTTOM;
    case RootView::Attribute::leading:
      return rightToLeft ? GTK_CONSTRAINT_ATTRIBUTE_RIGHT : GTK_CONSTRAINT_ATTRIBUTE_LEFT;
    case RootView::Attribute::trailing:
      return rightToLeft ? GTK_CONSTRAINT_ATTRIBUTE_LEFT : GTK_CONSTRAINT_ATTRIBUTE_RIGHT;
    case RootView::Attribute::centerY:
      return GTK_CONSTRAINT_ATTRIBUTE_CENTER_Y;
    case RootView::Attribute::width:
      return GTK_CONSTRAINT_ATTRIBUTE_WIDTH;
  }
  return GTK_CONSTRAINT_ATTRIBUTE_NONE;
}

// Mirrored, a horizontal relation turns round: "at most 20 before the trailing edge" on the right
// is "at least 20 after it" on the left.
GtkConstraintRelation toGtk(RootView::Relation relation, bool mirrored) {
  switch (relation) {
    case RootView::Relation::equal:
      return GTK_CONSTRAINT_RELATION_EQ;
    case RootView::Relation::greaterOrEqual:
      return mirrored ? GTK_CONSTRAINT_RELATION_LE : GTK_CONSTRAINT_RELATION_GE;
    case RootView::Relation::lessOrEqual:
      return mirrored ? GTK_CONSTRAINT_RELATION_GE : GTK_CONSTRAINT_RELATION_LE;
  }
  return GTK_CONSTRAINT_RELATION_EQ;
}

bool isHorizontalEdge(RootView::Attribute attribute) {
  return attribute == RootView::Attribute::leading || attribute == RootView::Attribute::trailing;
}

}  // namespace

RootView::RootView() : layout_(Gtk::ConstraintLayout::create()) {
  set_layout_manager(layout_);
}

RootView::~RootView() {
  removeSubviews();
}

void RootView::removeSubviews() {
  while (Gtk::Widget* child = get_first_child()) {
    child->unparent();
  }
}

void RootView::addSubview(Gtk::Widget& child) {
  child.set_parent(*this);
}

void RootView::addConstraint(Gtk::Widget& item, Attribute attribute, Relation relation,
                             Gtk::Widget* other, Attribute otherAttribute, double constant) {
  // gtkmm wraps the target interface awkwardly for plain widgets; the C constructor takes them
  // directly, and a null source means the widget that owns the layout.
  const bool rightToLeft = get_direction() == Gtk::TextDirection::RTL;
  const bool mirrored = rightToLeft && isHorizontalEdge(attribute);
  GtkConstraint* constraint = gtk_constraint_new(
      GTK_CONSTRAINT_TARGET(item.gobj()), toGtk(attribute, rightToLeft), toGtk(relation, mirrored),
      other ? GTK_CONSTRAINT_TARGET(other->gobj()) : nullptr, toGtk(otherAttribute, rightToLeft),
      1.0, mirrored ? -constant : constant, GTK_CONSTRAINT_STRENGTH_REQUIRED);
  layout_->add_constraint(Glib::wrap(constraint));
}

void RootView::addConstraint(Gtk::Widget& item, Attribute attribute, Relation relation,
                             double constant, bool required) {
  // A width or another size: the same either way round.
  GtkConstraint* constraint = gtk_constraint_new_constant(
      GTK_CONSTRAINT_TARGET(item.gobj()), toGtk(attribute, false), toGtk(relation, false), constant,
      required ? GTK_CONSTRAINT_STRENGTH_REQUIRED : GTK_CONSTRAINT_STRENGTH_MEDIUM);
  layout_->add_constraint(Glib::wrap(constraint));
}

}  // namespace quillfen::gtk
