#include "app/gtk/root_view.h"

namespace quillfen::gtk {

namespace {

GtkConstraintAttribute toGtk(RootView::Attribute attribute) {
  switch (attribute) {
    case RootView::Attribute::top:
      return GTK_CONSTRAINT_ATTRIBUTE_TOP;
    case RootView::Attribute::bottom:
      return GTK_CONSTRAINT_ATTRIBUTE_BOTTOM;
    case RootView::Attribute::leading:
      return GTK_CONSTRAINT_ATTRIBUTE_START;
    case RootView::Attribute::trailing:
      return GTK_CONSTRAINT_ATTRIBUTE_END;
    case RootView::Attribute::centerY:
      return GTK_CONSTRAINT_ATTRIBUTE_CENTER_Y;
    case RootView::Attribute::width:
      return GTK_CONSTRAINT_ATTRIBUTE_WIDTH;
  }
  return GTK_CONSTRAINT_ATTRIBUTE_NONE;
}

GtkConstraintRelation toGtk(RootView::Relation relation) {
  switch (relation) {
    case RootView::Relation::equal:
      return GTK_CONSTRAINT_RELATION_EQ;
    case RootView::Relation::greaterOrEqual:
      return GTK_CONSTRAINT_RELATION_GE;
    case RootView::Relation::lessOrEqual:
      return GTK_CONSTRAINT_RELATION_LE;
  }
  return GTK_CONSTRAINT_RELATION_EQ;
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
  GtkConstraint* constraint =
      gtk_constraint_new(GTK_CONSTRAINT_TARGET(item.gobj()), toGtk(attribute), toGtk(relation),
                         other ? GTK_CONSTRAINT_TARGET(other->gobj()) : nullptr,
                         toGtk(otherAttribute), 1.0, constant, GTK_CONSTRAINT_STRENGTH_REQUIRED);
  layout_->add_constraint(Glib::wrap(constraint));
}

void RootView::addConstraint(Gtk::Widget& item, Attribute attribute, Relation relation,
                             double constant, bool required) {
  GtkConstraint* constraint = gtk_constraint_new_constant(
      GTK_CONSTRAINT_TARGET(item.gobj()), toGtk(attribute), toGtk(relation), constant,
      required ? GTK_CONSTRAINT_STRENGTH_REQUIRED : GTK_CONSTRAINT_STRENGTH_MEDIUM);
  layout_->add_constraint(Glib::wrap(constraint));
}

}  // namespace quillfen::gtk
