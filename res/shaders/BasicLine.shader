#shader vertex
#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec4 colour;

uniform mat4 u_MVP;

out vec4 v_Colour;

void main()
{
    gl_Position = u_MVP * vec4(position, 0.0, 1.0);
    v_Colour = colour;
}

#shader fragment
#version 330 core
layout(location = 0) out vec4 fragColour;

in vec4 v_Colour;

// Each line brings its own colour; the program's colour only fades them all through its alpha.
uniform vec4 u_Color;

void main()
{
    fragColour = vec4(v_Colour.rgb, v_Colour.a * u_Color.a);
}
