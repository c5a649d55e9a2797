// The links every list of the program shares: doubly linked, appended at
// the tail, and the head's prev pointing to the tail once there are two or
// more elements (null while the list has one), so that appending needs no
// walk. Any record with `prev` and `next` members of its own pointer type
// takes part.
#pragma once

// Appends element (its links are overwritten) at the tail of the list whose
// first element is *head. This function can't fail.
template <typename Element> void ListAppend(Element **head, Element *element)
{
    element->next = nullptr;
    Element *first = *head;
    if (first == nullptr) {
        element->prev = nullptr;
        *head = element;
        return;
    }
    Element *tail = first->prev != nullptr ? first->prev : first;
    tail->next = element;
    element->prev = tail;
    first->prev = element;
}

// Empties the list at *head, handing each element to release (which frees
// it and what it owns) in list order. This function can't fail.
template <typename Element> void ListFree(Element **head, void (*release)(Element *))
{
    Element *element = *head;
    *head = nullptr;
    while (element != nullptr) {
        Element *next = element->next;
        release(element);
        element = next;
    }
}
